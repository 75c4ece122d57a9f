#ifndef GLIMMARK_UI_STEPS_H
#define GLIMMARK_UI_STEPS_H

// The steps of the interface's step word that the verbs tab and the keyboards share.

#include "common/types.h"

namespace Glimmark {
namespace UISteps {

const uint16 kIdle = 0xFFFF;
const uint16 kSlideIn = 100;
const uint16 kSlidingIn = 0x65;
const uint16 kShowCursor = 0x66;
const uint16 kWaitInput = 0x67;
const uint16 kHideCursor = 0x68;
const uint16 kSlideOut = 0x69;
const uint16 kSlidingOut = 0x6A;
const uint16 kClose = 0x6B;
/** The question is answered with the text typed for the last one. */
const uint16 kAnswerTyped = 0x80;

/** Animation object 0, the verb cursor. */
const uint8 kCursor = 0;
const uint16 kPadCancel = 0x10;
const uint16 kPadSelect = 0x20;

} // namespace UISteps
} // namespace Glimmark

#endif
