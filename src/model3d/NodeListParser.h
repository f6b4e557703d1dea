#pragma once
// Numbers typed as a list: items separated by ",", each a number or a range
// start-end ("1,3-6" gives 1, 3, 4, 5, 6; "7-4" gives 7, 6, 5, 4). A range with
// more dashes reads its parts alternately as start and end ("1-3-5" is 5-3).

#include <QString>

#include <cstdint>
#include <vector>

using TNGelijk = std::vector<std::uint32_t>;

// The numbers of `text` in input order (ranges expanded, duplicates kept), each
// 1..max, at most `max` of them. A refused text shows one message (790 to 793,
// or 2853 for too many numbers; error, OK; a beep first when BeepOnMessages)
// and returns false with `numbers` untouched. Every item's bounds and the
// total are checked before anything is expanded; items are read in full,
// however long, and a list may have any number of items.
bool ParseNumberList(const QString& text, std::uint64_t max, TNGelijk& numbers);

// Node numbers against the node count NX·NY·NZ of Model3D. On success NGelijk
// holds at least NCategorien + 1 elements, of which the first
// RapAantalCombKnopen + 1 count. A refused text sets `Fout` and changes nothing else.
void CopyPasteKnoopOntleden(const QString& TekstComb, bool& Fout, TNGelijk& NGelijk,
                            std::uint32_t& RapAantalCombKnopen);

// The visible-nodes and visible-categories lists: node numbers 1..NX·NY·NZ or
// category numbers 1..NCategorien. On success Numbers[0..LastIndex] are the
// numbers; a refused text sets `Failed` and leaves the other two untouched.
void ParseNodeList(const QString& Text, bool& Failed, int& LastIndex, TNGelijk& Numbers);
void ParseCategoryList(const QString& Text, bool& Failed, int& LastIndex, TNGelijk& Numbers);
