#ifndef QUARNEL_LAUNCHER_H
#define QUARNEL_LAUNCHER_H

namespace Launcher {

/** Exit statuses of runLauncher(). */
enum ExitStatus {
	kExitOk = 0,
	/** The engine ended with an error, or a plug-in or game could not be used. */
	kExitFailure = 1,
	/** The command line was wrong. */
	kExitUsage = 2
};

/**
 * The whole launcher: reads the command line (argv[0] is the program name),
 * then lists plug-ins, lists detected games, or runs one game, and returns
 * the process exit status. Problems are reported on stderr as one line
 * starting with "quarnel: ".
 *
 * Safe to call more than once in a process (the tests do): each call loads
 * its configuration afresh and leaves no backend, plug-in or search path
 * behind.
 */
int runLauncher(int argc, char **argv);

} // namespace Launcher

#endif
