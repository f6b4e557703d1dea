// Hands a mail with two attachments of one name to the mail program named by
// the first argument, as a process of the program does: termination cleanup
// installed, the helper waited for as long as the second argument says (ms).
// Writes "handed off" or "not handed off" to stdout.
//
// krl_handoff_target <mail program> <wait ms>

#include "crash/KrlMailClient.h"
#include "platform/TerminationCleanup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    InstallTerminationCleanup();
    krl::MailClientProgram = argv[1];
    krl::MailHelperWaitMs = std::atoi(argv[2]);
    const bool handedOff = krl::SendViaMailClient(u"support@example.org", u"Bug", u"Text",
                                                  {{u"bugreport.zip", "zip"}, {u"bugreport.zip", "zip too"}});
    std::printf("%s\n", handedOff ? "handed off" : "not handed off");
    return 0;
}
