// Emits the product note of product_note.h into the program that includes this header.
// Include it in exactly one source file of each program, its main file.
#pragma once
#include "platform/product_note.h"

// Allocated, so the loader maps it and strip keeps it; a PT_NOTE segment points at it.
asm(".pushsection .note.kestrelvox.product,\"a\",@note\n"
    ".balign 4\n"
    ".long 11\n"  // owner size, with the zero
    ".long 11\n"  // description size, with the zero
    ".long 1\n"   // kProductNoteType
    ".asciz \"Kestrelvox\"\n"
    ".balign 4\n"
    ".asciz \"Kestrelvox\"\n"
    ".balign 4\n"
    ".popsection\n");
