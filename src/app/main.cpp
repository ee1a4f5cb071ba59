/*
 * Readies the process through the platform layer, then hands control to the interface's start-up.
 */
#include "platform/platform_process.h"
#include "ui/start_up.h"

int main(int argc, char* argv[]) {
    juanzhi::platform::prepareProcess();
    return juanzhi::ui::startUp(argc, argv);
}
