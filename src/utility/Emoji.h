#pragma once
// The emoji tables: the 80 smileys and people of U+1F600..U+1F64F by name, as
// ":name:" tags and as UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace qul {

enum class TEmoji : uint8_t {
    eNone, eGrinning, eGrin, eJoy, eSmiley, eSmile, eSweat_smile, eLaughing, eInnocent, eSmiling_imp, eWink,
    eBlush, eYum, eRelieved, eHeart_eyes, eSunglasses, eSmirk, eNeutral_face, eExpressionless, eUnamused, eSweat,
    ePensive, eConfused, eConfounded, eKissing, eKissing_heart, eKissing_smiling_eyes, eKissing_closed_eyes,
    eStuck_out_tongue, eStuck_out_tongue_winking_eye, eStuck_out_tongue_closed_eyes, eDisappointed, eWorried,
    eAngry, ePout, eCry, ePersevere, eTriumph, eDisappointed_relieved, eFrowning, eAnguished, eFearful, eWeary,
    eSleepy, eTired_face, eGrimacing, eSob, eOpen_mouth, eHushed, eCold_sweat, eScream, eAstonished, eFlushed,
    eSleeping, eDizzy_face, eNo_mouth, eMask, eSmile_cat, eJoy_cat, eSmiley_cat, eHeart_eyes_cat, eSmirk_cat,
    eKissing_cat, ePouting_cat, eCrying_cat_face, eScream_cat, eSlightly_frowning_face, eSlightly_smiling_face,
    eUpside_down_face, eRoll_eyes, eNo_good, eOk_woman, eBow, eSee_no_evil, eHear_no_evil, eSpeak_no_evil,
    eRaising_hand, eRaised_hands, eFrowning_woman, ePerson_with_pouting_face, ePray,
};
inline constexpr int EmojiCount = 80;

// The enumeration's own name ("eSmile").
std::string_view EmojiEnumName(TEmoji e);
// Builds the tables once (library start-up does it; the accessors do it too).
void InitEmojiTables();
// "smile", ":smile:" and the UTF-8 of U+1F600 + (e - 1); empty for eNone and
// values out of range.
const std::string& EmojiText(TEmoji e);
const std::string& EmojiTag(TEmoji e);
const std::string& EmojiUTF8(TEmoji e);

} // namespace qul
