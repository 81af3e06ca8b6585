// The mark that makes a program file recognisably this game's: an ELF note owned by
// "Kestrelvox", of type 1, whose description is the product name "Kestrelvox" with its
// terminating zero (11 bytes). The self-update replaces an old build kept beside the program
// only when that file carries it, so nothing that is not ours is ever overwritten.
// product_note_mark.h puts it into a program.
#pragma once

inline constexpr char kProductNoteOwner[] = "Kestrelvox";
inline constexpr unsigned kProductNoteType = 1;
