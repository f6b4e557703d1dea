#pragma once
// Reading tracker replies: a small text-based XML extractor over element paths
// ("<struct>|<member>"), value decoding and escaping, and the fitting of
// configured names to the lists a tracker offers.

#include "crash/KrlStrings.h"

#include <vector>

namespace krl {

// The raw content of an element of the path (extractIndex: its depth, 1-based;
// 0 the deepest). name: only the element whose nameElement child holds it
// (plain UTF-8 text, compared with the child's decoded text ignoring case). resolveName: the nameElement child must hold nameElement
// itself, and the value is the first "<string>" behind it (XML-RPC members).
// names: collects the (decoded) values of all qualifying deepest elements.
AnsiString ExtractXml(const AnsiString& data, const AnsiString& elements, int extractIndex = 0,
                      const AnsiString& nameElement = {}, const AnsiString& name = {}, bool resolveName = false,
                      std::vector<WideString>* names = nullptr);
// The text of an extracted leaf value: entities decoded once, UTF-8 to text.
WideString XmlText(const AnsiString& raw);
// UTF-8 of the text with "&", "<", ">", '"', "'" and CR written as entities; characters
// XML 1.0 cannot hold (control characters, lone surrogates, U+FFFE, U+FFFF) left out.
AnsiString XmlEscape(const WideString& text);

// The first entry equal to value (ignoring case) makes value the entry of ids
// (or of list) at its index: true. No match: value becomes the first entry of
// ids (or list) when the list is not empty, else it stays: false.
bool CheckListValue(WideString& value, const std::vector<WideString>& list, const std::vector<WideString>* ids = nullptr);
// The same for a pair: value1 in list1 where list2 holds value2; without such a
// pair the first entry where list2 holds value2 is taken (false).
bool CheckDoubleListValue(WideString& value1, const std::vector<WideString>& list1, const WideString& value2,
                          const std::vector<WideString>& list2, const std::vector<WideString>* ids = nullptr);

} // namespace krl
