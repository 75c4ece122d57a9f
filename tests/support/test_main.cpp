#include <gtest/gtest.h>

#include "common/textconsole.h"

// Every test binary refuses damaged data by throwing, so that a test can
// assert that error() was reached instead of ending the process.
int main(int argc, char **argv) {
	Common::setFatalErrorHandler(Common::throwFatalError);
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
