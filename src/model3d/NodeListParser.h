#pragma once
// Node numbers typed as a list: items separated by ",", each a node number or a
// range start-end ("1,3-6" gives 1, 3, 4, 5, 6; "7-4" gives 7, 6, 5, 4).

#include <QString>

#include <cstdint>
#include <vector>

using TNGelijk = std::vector<std::uint32_t>;

// Turns `TekstComb` into node numbers in input order (ranges expanded,
// duplicates kept) against the node count NX·NY·NZ of Model3D. A refused text
// shows one message (790 to 793, error, OK) and sets `Fout`; NGelijk is then not
// to be used. Every number is checked before a range is expanded, and items are
// read in full, however long. NGelijk holds at least NCategorien + 1 elements;
// only the first RapAantalCombKnopen + 1 count.
void CopyPasteKnoopOntleden(const QString& TekstComb, bool& Fout, TNGelijk& NGelijk,
                            std::uint32_t& RapAantalCombKnopen);
