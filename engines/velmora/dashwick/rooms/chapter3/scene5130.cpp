// The rescue plan: 21 lines between the hero and his three companions, who
// idle, turn and talk in step, with a pause before line 13; then the rescue.

#include "dashwick/rooms/chapter3/scene5130.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Frames of the pair and of the third companion step at most once per 80 ms of _now; the check
// uses unsigned subtraction, so it still holds when _now wraps.
const uint32 kPlanFrameTime = 80;
const uint32 kPlanPause = 3000;

// Frames of the pair (speakers 1 and 2) and of the third companion.
const uint8 kPairFirstLoopEnd = 32;
const uint8 kPairSecondLoop = 33;
const uint8 kPairSecondLoopEnd = 57;
const uint8 kPairSpeaker2 = 58;
const uint8 kPairSpeaker1 = 64;
const uint8 kThirdLoopEnd = 15;
const uint8 kThirdTurn = 16;
const uint8 kThirdTalking = 20;
const uint8 kThirdBlink = 26;

// Indexed by plan step 0 to kLastLine, so there are 22 entries. Entry 0 is never read because the
// plan starts at step 1. Speaker 0 is the hero, 1 and 2 are the pair and 3 is the third companion;
// for example, step 14 gives speaker 3.
const uint8 kPlanSpeakers[Scene5130::kLastLine + 1] = {0, 0, 1, 2, 0, 2, 0, 1, 0, 1, 0,
                                                       1, 0, 0, 3, 0, 3, 1, 3, 0, 2, 0};

} // namespace

Scene5130::Scene5130(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	// These are the text colours for speakers 1 to 3; speaker 0 is not set here.
	_speechColors[1] = 28;
	_speechColors[2] = 25;
	_speechColors[3] = 24;
}

uint8 Scene5130::speakerOf(uint8 step) {
	// Steps past kLastLine give 0, so updateRescuePlan can ask for step 22 without reading past
	// the table.
	return step <= kLastLine ? kPlanSpeakers[step] : 0;
}

bool Scene5130::loadCustomResources() {
	return _pairAnimation.load(_archive, 4, 71) && _thirdAnimation.load(_archive, 5, 33);
}

void Scene5130::runCustomEntrySequence() {
	_planClock = _now;
	_pauseDeadline = 0;
	_planStep = 1;
	_pairFrame = kPairSpeaker2;
	_thirdFrame = 0;
	_thirdBlinks = false;
	_facing = 1;
	deferAction(5130);
}

bool Scene5130::updateCustomSequence() {
	updateRescuePlan();
	return true;
}

int Scene5130::voicedSpeaker() const {
	// Returns -1 when no speech is shown, when the queue is used up or when the current entry has
	// no sample, so unvoiced lines never move the companions' mouths.
	if (!_speech.shown() || _speechIndex >= _speechQueue.size() || !_speechQueue[_speechIndex].sample)
		return -1;
	return _speechQueue[_speechIndex].speaker;
}

uint8 Scene5130::pairFrameShown() const {
	const int speaker = voicedSpeaker();
	// Lip frames cycle through six frames: 64 to 69 for speaker 1 and 58 to 63 for speaker 2,
	// picked by speechFrame modulo 6.
	if (speaker == 1)
		return (uint8)(kPairSpeaker1 + speechFrame() % 6);
	if (speaker == 2)
		return (uint8)(kPairSpeaker2 + speechFrame() % 6);
	return _pairFrame;
}

uint8 Scene5130::thirdFrameShown() const {
	// Talking frames need both the talking pose (frame 20) and speaker 3 voicing. Otherwise, at
	// frame 20, a random blink tick shows frame 26.
	if (_thirdFrame != kThirdTalking)
		return _thirdFrame;
	if (voicedSpeaker() == 3)
		return (uint8)(kThirdTalking + speechFrame());
	return _thirdBlinks ? kThirdBlink : kThirdTalking;
}

void Scene5130::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	if (_thirdAnimation.frameCount())
		_thirdAnimation.draw(surface, MIN<uint>(thirdFrameShown(), _thirdAnimation.frameCount() - 1), 0, 0);
	if (_pairAnimation.frameCount())
		_pairAnimation.draw(surface, MIN<uint>(pairFrameShown(), _pairAnimation.frameCount() - 1), 0, 0);
}

void Scene5130::updateRescuePlan() {
	const uint8 speaker = speakerOf(_planStep);
	const bool lineSaid = speaking();
	if (_now - _planClock >= kPlanFrameTime) {
		_planClock = _now;
		// At the end of either loop the pair goes back to frame 33. It jumps to its speaker frame
		// only when the next line is theirs and nothing is being said. Frames above 57 are speaker
		// frames and are held, because neither branch advances them.
		if (_pairFrame == kPairFirstLoopEnd || _pairFrame == kPairSecondLoopEnd) {
			if (lineSaid || speaker == 0 || speaker == 3)
				_pairFrame = kPairSecondLoop;
			else
				_pairFrame = speaker == 1 ? kPairSpeaker1 : kPairSpeaker2;
		} else if (_pairFrame < kPairSecondLoopEnd) {
			++_pairFrame;
		}
		// The third companion loops over frames 0 to 15. When its own line is next it turns
		// through 16 to 19 and stops at 20.
		if (_thirdFrame == kThirdLoopEnd)
			_thirdFrame = !lineSaid && speaker == 3 ? kThirdTurn : 0;
		else if (_thirdFrame < kThirdTalking)
			++_thirdFrame;
		// getRandomNumber(14) yields 0 to 14, so each tick has a 1 in 15 chance to blink.
		_thirdBlinks = _random.getRandomNumber(14) == 0;
	}
	if (lineSaid)
		return;
	if (_planStep > kLastLine) {
		_animationAction = 0;
		leaveDesertRoom(5022);
		copyQueuedExit();
		return;
	}
	switch (_planStep) {
	case 7:
	case 20:
		if (_pairFrame <= kPairSecondLoopEnd)
			return;
		break;
	case 14:
		if (_thirdFrame <= 19)
			return;
		break;
	case 13:
		if (!_pauseDeadline)
			_pauseDeadline = _now + kPlanPause;
		// A signed difference keeps the deadline comparison right across a wrap of _now.
		if ((int32)(_now - _pauseDeadline) < 0)
			return;
		break;
	default:
		break;
	}
	if (speaker == 1)
		_pairFrame = kPairSpeaker1;
	else if (speaker == 2)
		_pairFrame = kPairSpeaker2;
	// These overrides run after the speaker frame is set. Steps 6 and 19 restart the pair at loop
	// frame 33, and steps 12 and 21 restart it at frame 0, the first loop.
	if (_planStep == 6 || _planStep == 19)
		_pairFrame = kPairSecondLoop;
	else if (_planStep == 12 || _planStep == 21)
		_pairFrame = 0;
	say(0, _planStep, false, speaker);
	// The step moves on as soon as the line starts, so the next update already looks at the
	// following line's speaker.
	++_planStep;
}

} // namespace Dashwick
} // namespace Velmora
