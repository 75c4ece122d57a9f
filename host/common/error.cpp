/*
 * Maps each ErrorCode to a fixed English description and builds the text the launcher shows for an
 * Error.
 */
#include "common/error.h"

namespace Common {

const char *getErrorDescription(ErrorCode code) {
	switch (code) {
	case kNoError:
		return "No error";
	case kNoGameDataFoundError:
		return "No game data found";
	case kUnsupportedGameidError:
		return "Game not supported";
	case kUnsupportedColorMode:
		return "Screen mode not available";
	case kAudioDeviceInitFailed:
		return "Audio initialization failed";
	case kPathDoesNotExist:
		return "Path does not exist";
	case kReadingFailed:
		return "Reading data failed";
	case kWritingFailed:
		return "Writing data failed";
	case kUnsupported:
		return "Not supported";
	case kNotAvailable:
		return "Not available in this build";
	}
	// Codes outside the listed cases, including the unused numbers, fall through to this text.
	return "Unknown error";
}

// Error(kReadingFailed, "x") gives "Reading data failed: x". Error(kNotAvailable, "x") gives "x is
// not available in this build", and without a message it gives "Not available in this build".
String Error::getDesc() const {
	if (_code == kNotAvailable && !_message.empty())
		return _message + " is not available in this build";
	String desc(getErrorDescription(_code));
	if (!_message.empty()) {
		desc += ": ";
		desc += _message;
	}
	return desc;
}

} // namespace Common
