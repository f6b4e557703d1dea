/*
 * Builds, on first use, the lowercase text, ":tag:" and UTF-8 forms of each TEmoji from its
 * enumeration name. All three tables are kept in one function-local static shared by every
 * accessor. Any out-of-range value maps to slot 0, whose strings are left empty.
 */
#include "utility/Emoji.h"

#include "utility/TextCompare.h"

#include <array>

namespace qul {

namespace {

// Entry i is the name of TEmoji value i, so the order must match the enumeration.
constexpr std::string_view kNames[EmojiCount + 1] = {
    "eNone", "eGrinning", "eGrin", "eJoy", "eSmiley", "eSmile", "eSweat_smile", "eLaughing", "eInnocent",
    "eSmiling_imp", "eWink", "eBlush", "eYum", "eRelieved", "eHeart_eyes", "eSunglasses", "eSmirk",
    "eNeutral_face", "eExpressionless", "eUnamused", "eSweat", "ePensive", "eConfused", "eConfounded", "eKissing",
    "eKissing_heart", "eKissing_smiling_eyes", "eKissing_closed_eyes", "eStuck_out_tongue",
    "eStuck_out_tongue_winking_eye", "eStuck_out_tongue_closed_eyes", "eDisappointed", "eWorried", "eAngry",
    "ePout", "eCry", "ePersevere", "eTriumph", "eDisappointed_relieved", "eFrowning", "eAnguished", "eFearful",
    "eWeary", "eSleepy", "eTired_face", "eGrimacing", "eSob", "eOpen_mouth", "eHushed", "eCold_sweat", "eScream",
    "eAstonished", "eFlushed", "eSleeping", "eDizzy_face", "eNo_mouth", "eMask", "eSmile_cat", "eJoy_cat",
    "eSmiley_cat", "eHeart_eyes_cat", "eSmirk_cat", "eKissing_cat", "ePouting_cat", "eCrying_cat_face",
    "eScream_cat", "eSlightly_frowning_face", "eSlightly_smiling_face", "eUpside_down_face", "eRoll_eyes",
    "eNo_good", "eOk_woman", "eBow", "eSee_no_evil", "eHear_no_evil", "eSpeak_no_evil", "eRaising_hand",
    "eRaised_hands", "eFrowning_woman", "ePerson_with_pouting_face", "ePray",
};

struct TEmojiTables {
    std::array<std::string, EmojiCount + 1> Text, Tag, UTF8;

    TEmojiTables()
    {
        for (int i = 1; i <= EmojiCount; ++i) {
            std::string_view name = kNames[i];
            // Leading lowercase letters (the "e" prefix) are stripped, then the rest is
            // lowercased: "eSweat_smile" becomes "sweat_smile".
            while (!name.empty() && name.front() >= 'a' && name.front() <= 'z')
                name.remove_prefix(1);
            Text[size_t(i)] = std::string(name);
            LowerCaseInPlace(Text[size_t(i)]);
            Tag[size_t(i)] = ':' + Text[size_t(i)] + ':';
            // Slot i is U+1F600 + (i - 1), encoded as four UTF-8 bytes. Slot 1 gives bytes F0 9F
            // 98 80.
            const uint32_t cp = 0x1F600 + uint32_t(i - 1);
            UTF8[size_t(i)] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 63)), char(0x80 | ((cp >> 6) & 63)),
                               char(0x80 | (cp & 63))};
        }
    }
};

const TEmojiTables& Tables()
{
    // The function-local static is built once, on the first call. The language makes that first
    // initialisation thread-safe.
    static const TEmojiTables tables;
    return tables;
}

size_t Slot(TEmoji e)
{
    // Out-of-range values fall to slot 0, which the constructor never fills.
    return size_t(e) <= size_t(EmojiCount) ? size_t(e) : 0;
}

} // namespace

std::string_view EmojiEnumName(TEmoji e)
{
    return size_t(e) <= size_t(EmojiCount) ? kNames[size_t(e)] : std::string_view();
}

void InitEmojiTables()
{
    Tables();
}

const std::string& EmojiText(TEmoji e)
{
    return Tables().Text[Slot(e)];
}

const std::string& EmojiTag(TEmoji e)
{
    return Tables().Tag[Slot(e)];
}

const std::string& EmojiUTF8(TEmoji e)
{
    return Tables().UTF8[Slot(e)];
}

} // namespace qul
