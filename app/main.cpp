/*
 * Runs frames until one returns false; shutdown follows even a failed start-up.
 */
#include "app/command_line.h"
#include "app/shell/shell.h"
#include "platform/product_note_mark.h"

int main(int argc, char** argv) {
    setCommandLine(argc, argv);
    if (appInit())
        while (runFrame()) {
        }
    appShutdown();
    return 0;
}
