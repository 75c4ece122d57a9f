/*
 * Program entry point: all work and the exit status come from runLauncher.
 */
#include "launcher.h"

int main(int argc, char **argv) {
	return Launcher::runLauncher(argc, argv);
}
