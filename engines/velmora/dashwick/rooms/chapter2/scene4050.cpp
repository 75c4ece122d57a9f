/*
 * Runs the workshop's own behaviour on top of DashwickRoomScene: Susan's idle cycle, lip sync and
 * walks, her tool sound, hotspot remapping by stage and the chain of actions, animations and films
 * that moves the museum story. dispatchCustomSceneAction starts lines and animations;
 * finishCustomAnimation chains follow-ups by action number (328, 428, 438, 448, 458) and starts
 * films; finishCustomFilm writes museum bytes such as the stage and starts further animations or
 * leaves the room. On each tick advanceCustomGameplayLoop picks _susanFrame and schedules her
 * walk. That frame, together with stage() (museum byte 0), drives drawing, prepareSpeech and the
 * tool sound alike.
 */
#include "dashwick/rooms/chapter2/scene4050.h"

#include <initializer_list>

#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Bytes of the museum's story this room reads and writes.
const uint kStage = 0;
const uint kHotspot2Stage = 1;
const uint kLaserAltered = 2;
const uint kFilm2Seen = 3;
const uint kHotspot2Seen = 4;
const uint kVisited = 5;
const uint kItem14Refused = 18;
const uint kChamberTalked = 23;
const uint kItem10Seen = 32;
const uint kBriefcaseSeen = 33;
const uint kLeft = 39;

// The room's saved flags.
const uint kItem9Taken = 2;
const uint kItem10Taken = 3;

// Archive chunks loaded into _susan by stage. kWalkChunk with kWalkFrames plays her walks 450 to
// 452, and kItem5Chunk plays the drawer scene 328 and its follow-ups.
const uint kSusanChunk = 8;
const uint kSusanSecondPostChunk = 15;
const uint kSusanReturnChunk = 16;
const uint kWalkChunk = 23;
const uint kWalkFrames = 95;
const uint kItem5Chunk = 21;
const uint kItem5Frames = 56;
// Susan's turned pose. Animation 454 ends here, and while she speaks turned the lip frame is added
// to it.
const uint8 kTurnedFrame = 143;

const Common::Point kToolSound(474, 200);
const Common::Point kDoorway(873, 311);

/** Susan's rest, first talk frame and end of talk frames at her first (index 0) and second post. */
struct TalkFrames {
	uint8 rest, first, end;
};
// Indexed by stage 0 or 1. A talking frame is first plus the mouth value, so at her first post the
// lips use 45 up to 71, and 72 closes the talk.
const TalkFrames kTalkFrames[2] = {{44, 45, 72}, {51, 52, 79}};

/** One entry of conversation 1: topic row and entry, then its values. */
struct SusanTopic {
	uint8 row, entry;
	uint8 next, navigation, line, reply, event;
	bool automatic;
};
// fillSusanTopics copies each entry into dialogueTopic(row, entry) of conversation 1, turning
// automatic into 255.
const SusanTopic kSusanTopics[] = {
    {0, 0, 0, 3, 3, 3, 1, true},     {0, 1, 0, 1, 4, 4, 1, true},     {0, 2, 1, 1, 5, 5, 1, true},
    {0, 3, 0, 3, 6, 6, 1, true},     {0, 4, 0, 0, 7, 7, 1, false},    {10, 0, 0, 3, 8, 8, 2, false},
    {10, 1, 0, 3, 9, 9, 2, false},   {10, 2, 0, 3, 10, 10, 2, false}, {11, 0, 1, 3, 11, 11, 2, false},
    {11, 1, 1, 3, 12, 12, 2, false}, {11, 2, 1, 3, 13, 13, 2, false}, {20, 0, 0, 2, 14, 14, 1, true},
};

/** Footsteps of Susan's walks: to the right (animations 450 and 452) and back (451). */
Common::Array<DashwickRoomScene::AnimationFootstep> footsteps(const uint8 *frames, uint count, int firstPan,
                                                               int step) {
	// Gives one footstep per listed frame, moving the pan by step each time. For kWalkRight the
	// steps are frame 18 at pan 520, frame 25 at 550, and so on to 520 + 30 * 18 = 1060 on the
	// 19th. kWalkBack starts from that pan and ends at 1060 - 25 * 22 = 510.
	Common::Array<DashwickRoomScene::AnimationFootstep> out;
	for (uint i = 0; i < count; ++i)
		out.push_back({frames[i], (int16)(firstPan + step * (int)i), 100});
	return out;
}
const uint8 kWalkRightSteps[] = {18, 25, 29, 33, 35, 38, 42, 45, 47, 51, 54, 56, 59, 62, 65, 68, 72, 75, 77};
const uint8 kWalkBackSteps[] = {13, 19, 25, 30, 33, 36, 39, 42, 45, 48, 51, 54,
                                57, 60, 63, 66, 67, 69, 72, 75, 78, 81, 84};
const Common::Array<DashwickRoomScene::AnimationFootstep> kWalkRight =
    footsteps(kWalkRightSteps, ARRAYSIZE(kWalkRightSteps), 520, 30);
const Common::Array<DashwickRoomScene::AnimationFootstep> kWalkBack =
    footsteps(kWalkBackSteps, ARRAYSIZE(kWalkBackSteps), 1060, -25);

bool oneOf(uint16 value, std::initializer_list<uint16> values) {
	for (uint16 v : values) {
		if (v == value)
			return true;
	}
	return false;
}

} // namespace

// In the demo Susan's lips move at random, elsewhere they follow the recording. Speaker 1, Susan,
// gets subtitle colour 17.
Scene4050::Scene4050(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type),
      _susanSpeech(audio, _random,
                   type == kDashwickMuseumDemo ? DashwickSpeech::kLipSyncRandom : DashwickSpeech::kLipSyncRecording) {
	_speechColors[1] = 17;
}

void Scene4050::update(uint32 now, int pan, bool inventoryOpen) {
	// Kept so that able() and advanceCustomGameplayLoop treat an open inventory as a held game.
	_held = inventoryOpen;
	DashwickRoomScene::update(now, pan, inventoryOpen);
}

// --- Names, captions and subtitles ----------------------------------------------------

Common::U32String Scene4050::hotspotName(uint8 hotspot) const {
	// Hotspots 10, 12 and 14 take other names once the matching museum byte is set, hotspot 14
	// then being named as item 10.
	const uint8 *m = _story.museum;
	if (hotspot == 10 && m[kLaserAltered])
		return _strings.text(DashwickStrings::kTextAlteredLaser);
	if (hotspot == 12 && m[kBriefcaseSeen])
		return _strings.text(DashwickStrings::kTextVarnishBriefcase);
	if (hotspot == 14 && m[kItem10Seen])
		return _strings.itemName(2, 10);
	return DashwickRoomScene::hotspotName(hotspot);
}

const char *Scene4050::actionCaptionVariant(uint8 hotspot, bool, uint8 item) const {
	// Item 14 on hotspot 4 picks the "coffee" caption while museum state 3 is at most 1, and
	// "empty" after that.
	if (hotspot == 4 && item == 14)
		return _inventory.museumStates[3] <= 1 ? "coffee" : "empty";
	return nullptr;
}

Common::U32String Scene4050::actionCaption(uint8 hotspot, DashwickVerb verb, uint8 item) const {
	// In the demo, an item used on hotspot 11 takes its caption from scene caption set 2. An empty
	// caption falls back to the base one.
	if (_gameType == kDashwickMuseumDemo && item && hotspot == 11) {
		const Common::U32String caption = _strings.sceneActionCaption(_room, 2, item, false, nullptr);
		if (!caption.empty())
			return DashwickStrings::formatActionCaption(caption, _inventory.name(item), hotspotName(11));
	}
	return DashwickRoomScene::actionCaption(hotspot, verb, item);
}

const Common::U32String &Scene4050::subtitle() const {
	// Susan's own remark is shown only when no film runs and no ordinary line is shown, since
	// those take precedence.
	if (!filmRunning() && !_speech.shown() && _susanSpeech.shown())
		return _susanSpeech.text();
	return DashwickRoomScene::subtitle();
}

uint8 Scene4050::subtitleColor() const {
	if (!filmRunning() && !_speech.shown() && _susanSpeech.shown())
		return _susanSpeech.colour();
	return DashwickRoomScene::subtitleColor();
}

// --- Loading and the maps ------------------------------------------------------------

bool Scene4050::loadCustomResources() {
	// Loads her first-post picture, both overlays and foreground layers 0 to 3 from chunks 4 to 7.
	// Any failure aborts loading.
	if (!_susan.load(_archive, kSusanChunk, kSusanFrames) || !_stage0Overlay.load(_archive, 22, 1) ||
	    !_propOverlay.load(_archive, 12, 2))
		return false;
	for (uint layer = 0; layer < 4; ++layer) {
		if (!loadForeground(layer, 4 + layer, false))
			return false;
	}
	return true;
}

// Redraws what the story changed into the background. Taken item 10 is covered by patch 11, and
// hotspot 2 stages 1 and 2 by patches 9 and 10. After stage 0 the prop overlay shows frame 0.
// During stage 0 it shows only the frame a walk left in _propFrame, and -1 means none.
bool Scene4050::applyCustomBackgroundPatches() {
	const uint8 *m = _story.museum;
	if (_story.flags[kItem10Taken] && !applyPatch(11))
		return false;
	if ((m[kHotspot2Stage] == 1 && !applyPatch(9)) || (m[kHotspot2Stage] == 2 && !applyPatch(10)))
		return false;
	if (stage() != 0)
		_propOverlay.draw(_background, 0, 0, 0);
	else if (_propFrame >= 0)
		_propOverlay.draw(_background, (uint)_propFrame, 0, 0);
	// Each stage has its own picture of Susan: the second post at stage 1, the return at stage 3,
	// and otherwise the first post.
	const bool loaded = stage() == 1   ? _susan.load(_archive, kSusanSecondPostChunk, kSusanSecondPostFrames)
	                    : stage() == 3 ? _susan.load(_archive, kSusanReturnChunk, kSusanReturnFrames)
	                                   : _susan.load(_archive, kSusanChunk, kSusanFrames);
	if (!loaded)
		return false;
	// Restarts her state so that stale talk or wait flags from before the reload do not carry
	// over.
	_susanFrame = _susanTurned ? kTurnedFrame : stage() == 3 ? 1 : 0;
	_susanWaits = _susanTalking = false;
	_susanLoops = 0;
	_susanTick = _now;
	return true;
}

void Scene4050::applyCustomHotspotState() {
	// Bytes 256 to 511 of _table hold a hotspot number per region, remapped here by stage.
	// Example: at stage 1, regions of 15 to 17 become hotspot 3, while 3, 18 and 19 are switched
	// off. A shorter table is left as is.
	if (_table.size() < 512)
		return;
	for (uint r = 0; r < 256; ++r) {
		byte &v = _table[256 + r];
		if (_story.flags[kItem10Taken] && v == 14)
			v = 0;
		switch (stage()) {
		case 1:
			if (oneOf(v, {15, 16, 17}))
				v = 3;
			else if (oneOf(v, {3, 18, 19}))
				v = 0;
			break;
		case 0:
			if (oneOf(v, {15, 4, 19}))
				v = 0;
			else if (v == 16)
				v = 13;
			else if (v == 17)
				v = 10;
			else if (v == 18)
				v = 3;
			break;
		default:
			if (oneOf(v, {15, 3}))
				v = 0;
			else if (v == 16)
				v = 13;
			else if (v == 17)
				v = 10;
			else if (oneOf(v, {18, 19}))
				v = 3;
			break;
		}
	}
}

// --- Where the hero goes ------------------------------------------------------------

Common::Point Scene4050::customizeSceneActionPosition(uint8 hotspot, uint8, Common::Point point) const {
	// At her second post, hotspot 3 sends the hero to a fixed spot facing direction 1.
	return stage() == 1 && hotspot == 3 ? Common::Point(912, 584) : point;
}

uint8 Scene4050::customizeSceneActionFacing(uint8 hotspot, uint8 facing) const {
	return stage() == 1 && hotspot == 3 ? 1 : facing;
}

Common::Point Scene4050::sceneActionLookPosition(uint8 hotspot) const {
	if (hotspot == 3)
		return stage() == 1 ? Common::Point(1063, 563) : Common::Point(490, 481);
	return DashwickRoomScene::sceneActionLookPosition(hotspot);
}

float Scene4050::actorHeight() const {
	// The mask region under the hero, looked up through _baseTable, picks a formula for regions 3
	// to 5. The bounds and size checks keep the mask index in range. Example: in region 4 at y 500
	// the height is 1.3125 * 500 - 341.0625 ≈ 315.2.
	const float x = _position.x, y = _position.y;
	if (_position.x >= 0 && _position.y >= 0 && _position.x < _record->width && _position.y < _record->height &&
	    _baseTable.size() >= 256 && (uint64)_mask.size() == (uint64)_record->width * _record->height) {
		switch (_baseTable[_mask[(uint32)_position.y * _record->width + _position.x]]) {
		case 4:
			return 1.3125f * y - 341.0625f;
		case 3:
			return 0.0891473f * x + 291.69766f + y - 578.0f;
		case 5:
			return 380.13177f - 0.5882353f * (583.0f - y) - 1.0f;
		default:
			break;
		}
	}
	// Falls back on x alone. Example: x 600 gives 0.0891473 * 600 + 291.69766 ≈ 345.2. Beyond x
	// 1173 the height grows with y up to about 397 at y 586 and is fixed at 398 below that.
	if (x < 396)
		return 327.0f;
	if (x <= 912)
		return 0.0891473f * x + 291.69766f;
	if (x <= 1173)
		return 0.0957854f * x + 285.64368f;
	return y <= 586 ? 0.8181818f * y - 82.27273f : 398.0f;
}

// --- Entering and the sound ----------------------------------------------------------

void Scene4050::prepareCustomGameplayLoop() {
	// Her first walk is due 15 s plus a random number of seconds from getRandomNumber(5) after the
	// loop starts.
	_susanWalkDue = _now + 15000 + 1000 * _random.getRandomNumber(5);
}

void Scene4050::resumeAmbientAudio(bool entering) {
	// Music 13 is restarted on entry, or when it has stopped, and otherwise left playing.
	if (entering || !_audio.musicPlaying())
		_audio.playMusic(13, false, false);
	updateSusanToolSound();
}

void Scene4050::fillSusanTopics() {
	for (const SusanTopic &t : kSusanTopics)
		dialogueTopic(t.row, t.entry) =
		    DashwickDialogueChoice{1, t.next, t.navigation, t.line, t.reply, t.event, (uint8)(t.automatic ? 255 : 0), 0};
	// With restored content in the full game, topics 11/0 and 20/0 lead to other menus.
	if (withRestoredContent()) {
		dialogueTopic(11, 0).nextMenu = 0;
		dialogueTopic(11, 0).navigation = 1;
		dialogueTopic(20, 0).nextMenu = 1;
	}
}

void Scene4050::startSusanConversation(bool intro) {
	startConversation(1);
	fillSusanTopics();
	if (!intro) {
		say(80, 15, false);
		say(90, 15, false, 1);
	}
}

void Scene4050::runCustomEntrySequence() {
	uint8 *m = _story.museum;
	// Coming back after film 6 moves the story to stage 3. Action 405 then gives item 7 and chains
	// to film 5.
	if (stage() == 2) {
		m[kStage] = 3;
		_inventory.museumStates[1] = 1;
		say(32, 0, false);
		say(32, 1, false);
		deferMuseumAction(405);
		refreshMuseum();
		return;
	}
	// The first visit plays three exchanged greetings and opens the conversation. Follow-up 400
	// then starts her walk, which leads to film 2.
	if (m[kVisited])
		return;
	m[kVisited] = 1;
	for (uint8 v = 0; v < 3; ++v) {
		say(80, v, false);
		say(90, v, false, 1);
	}
	startSusanConversation(true);
	dialogueFollowUpAction = 400;
}

// --- Susan ------------------------------------------------------------------------

void Scene4050::stopAmbientSpeech() {
	if (_susanSpeech.shown())
		_susanSpeech.stop();
}

bool Scene4050::prepareSpeech(uint8 speaker) {
	_susanWaits = false;
	// Holds a line of Susan's until her animation can take lips. That is the case when she is
	// already in talk frames, or at rest and standing there for at least kIdleStep ms. Otherwise
	// _susanWaits makes advanceSusanIdle steer her to rest. Only the full game at stages 0 and 1,
	// with her not turned, is held.
	if (_gameType != kDashwickFullGame || speaker != 1 || stage() > 1 || _susanTurned)
		return true;
	const TalkFrames &t = kTalkFrames[stage()];
	if (_susanFrame >= t.first && _susanFrame < t.end)
		return true;
	if (_susanFrame == t.rest && _now - _susanTick >= kIdleStep)
		return true;
	_susanWaits = true;
	return false;
}

void Scene4050::startSusanRemark() {
	// Picks one of cues 0 to 3 of stage cue 33. A cue with no text record plays nothing.
	const SceneSpeechCue cue = _texts.stageCue(33, (uint8)_random.getRandomNumber(3));
	if (!cue.textRecord)
		return;
	const Common::U32String text(_texts.largeTextRecord(cue.textRecord), DashwickStrings::codePage(_strings.language()));
	_susanSpeech.start(text, cue.speechSample, false, _now, _speechColors[1], 1000);
	_susanFrame = kTalkFrames[1].first;
	_susanTalking = true;
}

void Scene4050::advanceSusanIdle() {
	uint8 &f = _susanFrame;
	_susanTick = _now;
	// While a line waits, a loop end jumps to the frame before rest, and frames then step up to
	// rest. Example at stage 0: 14 jumps to 41, then 42 and 43, and it stops at 44.
	if (_susanWaits) {
		const TalkFrames &t = kTalkFrames[stage() == 1 ? 1 : 0];
		if (stage() == 1 ? oneOf(f, {33, 83, 101}) : oneOf(f, {14, 27, 39, 74}))
			f = stage() == 1 ? 34 : 41;
		else if (f < t.rest || f >= t.end)
			++f;
		return;
	}
	if (stage() == 1) {
		// At a loop end at her second post she goes, about one time in eight when able and with
		// the camera past 22, to 34. That leads to rest 51, where she jumps to 79 and remarks to
		// herself. Otherwise frame 101 restarts at 0 and the other ends pick 84 or 0 at random.
		if (oneOf(f, {33, 83, 101})) {
			if (able() && _cameraX > 22 && _random.getRandomNumber(7) == 0)
				f = 34;
			else if (f == 101)
				f = 0;
			else
				f = _random.getRandomBit() ? 84 : 0;
		} else if (f == kTalkFrames[1].rest) {
			f = kTalkFrames[1].end;
			if (able())
				startSusanRemark();
		} else {
			++f;
		}
		return;
	}
	// At her first post, ends 14 and 39 count loops. After 10 to 14 of them she plays from 15, and
	// frame 23 stays until a one in ten chance moves it on.
	if (f == 14 || f == 39) {
		if (++_susanLoops >= 10 + _random.getRandomNumber(4)) {
			_susanLoops = 0;
			f = 15;
		} else {
			f = _random.getRandomBit() ? 29 : 0;
		}
	} else if (f == 23) {
		if (_random.getRandomNumber(9) == 0)
			++f;
	} else if (f == 27 || f == 74) {
		f = _random.getRandomBit() ? 29 : 0;
	} else {
		++f;
	}
}

void Scene4050::walkSusan(uint16 action, uint chunk, uint frames) {
	beginRoomAnimation(action, chunk, frames, nullptr, 0, false, 80);
}

void Scene4050::advanceCustomGameplayLoop(uint32) {
	const uint8 s = stage();
	// The signed difference keeps the end-time test right across a wrap of the millisecond clock.
	if (_susanSpeech.shown() && ((int32)(_now - _susanSpeech.endTime()) >= 0 || busy() || _held || s != 1))
		stopAmbientSpeech();
	if (s >= 2) {
		_susanFrame = 1;
		updateSusanToolSound();
		return;
	}
	const bool partnerLine = partnerSpeaking();
	// Order of precedence: turned pose, a waiting line, lips for her own remark or the partner's
	// line, the closing frame after talk, then an idle step every kIdleStep ms.
	if (_susanTurned) {
		_susanFrame = (uint8)(kTurnedFrame + (lineSpeaker() == 1 ? speechFrame() : 0));
	} else if (_susanWaits) {
		if (_now - _susanTick >= kIdleStep)
			advanceSusanIdle();
	} else if (_susanSpeech.shown() || partnerLine) {
		const uint lip = _susanSpeech.shown() ? _susanSpeech.mouth(_now) : speechFrame();
		_susanFrame = (uint8)(kTalkFrames[s].first + lip);
		_susanTalking = true;
		_susanTick = _now;
	} else if (_susanTalking) {
		_susanTalking = false;
		_susanFrame = kTalkFrames[s].end;
		_susanTick = _now;
	} else if (_now - _susanTick >= kIdleStep) {
		advanceSusanIdle();
	}
	// The walk starts only when she is able and the hero is at x 529 or less, but the next one is
	// rescheduled 25 s plus random seconds later either way.
	if (s == 0 && (int32)(_now - _susanWalkDue) >= 0) {
		if (able() && _position.x <= 529)
			walkSusan(450, kWalkChunk, kWalkFrames);
		_susanWalkDue = _now + 25000 + 1000 * _random.getRandomNumber(5);
	}
	updateSusanToolSound();
}

void Scene4050::updateSusanToolSound() {
	const uint16 running = _animationFrames.empty() ? 0 : _animationAction;
	const uint8 f = _susanFrame;
	// The looping effect 14 on channel 1 plays only at stage 0 with no conversation, the partner
	// silent, no walk or animation 333 running and Susan in frames 0 to 14 or 29 to 39. It is not
	// restarted while it plays.
	const bool works = stage() == 0 && !_conversation && !partnerSpeaking() && !oneOf(running, {450, 451, 452, 333}) &&
	                   (f <= 14 || (f >= 29 && f <= 39));
	if (!works)
		_audio.stopEffect(1);
	else if (!_audio.effectPlaying(1))
		_audio.playEffectAt(14, kToolSound, 30, 1, true);
}

// --- Drawing ------------------------------------------------------------------------

void Scene4050::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	// Susan's walks and turn show her themselves.
	if (roomAnimationShown() && oneOf(_animationAction, {331, 450, 451, 452, 454}))
		return;
	_susan.draw(view, _susanFrame, _cameraX, -_cameraY);
	// The stage 0 overlay is drawn over Susan.
	if (stage() == 0)
		_stage0Overlay.draw(view, 0, _cameraX, -_cameraY);
}

// Foreground layers are chosen by the hero's position. From stage 2, Susan is drawn above layer 3
// whenever it is drawn.
void Scene4050::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	const int x = _position.x, y = _position.y;
	if (x > 1200)
		drawForeground(view, 0);
	if (x >= 790 && x <= 845) {
		if (y > 540)
			return;
		drawForeground(view, 1);
	}
	if (x <= 429)
		drawForeground(view, 2);
	if (y <= 500) {
		drawForeground(view, 3);
		if (stage() >= 2)
			_susan.draw(view, _susanFrame, _cameraX, -_cameraY);
	}
}

// --- Actions ------------------------------------------------------------------------

int Scene4050::dispatchCustomSceneAction(uint16 action) {
	uint8 *m = _story.museum;
	uint8 *states = _inventory.museumStates;
	const uint8 s = stage();
	// Returns 1 for an action handled here and 0 to leave it to the base room. Action 338 returns
	// 2.
	switch (action) {
	case 302:
		say(2, m[kHotspot2Stage] == 0 ? 0 : m[kHotspot2Stage] == 2 ? 3 : s == 0 ? 1 : 2, false);
		m[kHotspot2Seen] = 1;
		return 1;
	case 303:
		say(3, m[kHotspot2Stage] == 1 ? 1 : 0, false);
		return 1;
	case 304: {
		uint8 v = 0;
		if (s == 3)
			v = 2;
		else if (s == 1)
			v = 1;
		else if (_gameType != kDashwickMuseumDemo && m[kHotspot2Stage] && m[kLeft])
			v = 3;
		say(4, v, false);
		return 1;
	}
	case 305:
		if (s == 3) {
			say(5, 0, false);
		} else if (s == 1) {
			say(5, (uint8)(1 + _random.getRandomNumber(3)), false);
			say(5, (uint8)(5 + _random.getRandomNumber(2)), false, 1);
		} else {
			startSusanConversation(false);
		}
		return 1;
	case 312:
		executeItemAction(withRestoredContent() ? 14 : 23);
		return 1;
	case 313:
		say(4, 0);
		return 1;
	case 315:
		executeItemAction(withRestoredContent() ? 18 : 8);
		return 1;
	case 317:
		executeItemAction(withRestoredContent() ? 7 : 15);
		return 1;
	case 318:
		say(14, m[kLaserAltered] ? 2 : m[kFilm2Seen] ? 1 : 0, false);
		return 1;
	case 322:
		say(18, m[kBriefcaseSeen], false);
		m[kBriefcaseSeen] = 1;
		return 1;
	case 323:
		if (_story.flags[kItem9Taken]) {
			say(19, 2, false);
			return 1;
		}
		if (!m[kBriefcaseSeen])
			say(18, 0, false);
		m[kBriefcaseSeen] = 1;
		_story.flags[kItem9Taken] = true;
		say(19, 0, false);
		pickUp(9, 19, 1, false, 255, 0);
		return 1;
	case 326:
		if (states[1]) {
			say(22, 2, false);
			return 1;
		}
		if (!m[kHotspot2Seen])
			say(2, 0, false);
		m[kHotspot2Seen] = 1;
		say(22, 0, false);
		// When it ends, item 7 is swapped for item 8 and hotspot 2 moves to stage 1.
		beginRoomAnimation(326, 17, 43, nullptr, 0, true, 80);
		return 1;
	case 327:
		if (s == 3)
			say(5, 0, false);
		else if (states[1])
			say(22, 2, false);
		else
			say(23, 0, false);
		return 1;
	case 328:
		if (!m[kChamberTalked]) {
			say(1, 0);
		} else if (s == 3) {
			say(5, 0, false);
		} else if (_inventory.contains(6) || states[7]) {
			say(24, 3, false);
		} else if (states[2]) {
			say(24, 2, false);
		} else {
			// Finishing runs a chain: a hold at frame 29 (428), a shrug (438), another hold (448),
			// frames 28 down to 0 (458), and finally museum state 2 is set.
			Common::Array<uint8> list;
			list.push_back(0);
			appendFrameRange(list, 0, 24);
			list.push_back(29);
			beginRoomAnimation(328, kItem5Chunk, kItem5Frames, list.data(), list.size(), true, 80);
		}
		return 1;
	case 329:
	case 330:
		say(s == 3 ? 5 : 25, 0, false);
		return 1;
	case 331:
		if (s != 1) {
			say(1, 0);
			return 1;
		}
		say(26, 0, false);
		{
			Common::Array<uint8> list, overlay;
			list.push_back(0);
			appendFrameRange(list, 0, 23);
			overlay.push_back(102);
			appendFrameRange(overlay, 102, 111);
			appendFrameRange(overlay, 112, 112, 9);
			appendFrameRange(overlay, 113, 117);
			// Susan's second-post picture plays as an overlay. When it ends, item 15 goes, 454
			// turns her through frames 117 to 143, and film 6 follows through 453.
			beginRoomAnimation(331, 20, 24, list.data(), list.size(), true, 80);
			setRoomAnimationOverlay(kSusanSecondPostChunk, kSusanSecondPostFrames, overlay.data(), overlay.size());
		}
		return 1;
	case 332:
		if (_gameType == kDashwickMuseumDemo || oneOf(_clickItem, {7, 8, 11, 12, 17}))
			say(27, 0, false);
		else
			say(14, (uint8)_random.getRandomNumber(2));
		return 1;
	case 333:
		if (states[3] == 2) {
			say(1, 2);
		} else if (states[3] == 1 || !m[kItem14Refused]) {
			say(1, 0);
		} else {
			say(28, 0, false);
			Common::Array<uint8> list;
			list.push_back(0);
			appendFrameRange(list, 0, 34);
			// The middle stretch repeats ten times. The frame hook plays its sounds at animation
			// indices 15, 21 and 127.
			for (uint i = 0; i < 10; ++i)
				appendFrameRange(list, 26, 34);
			appendFrameRange(list, 26, 0);
			beginRoomAnimation(333, 18, 35, list.data(), list.size(), true, 80);
		}
		return 1;
	case 335:
		say(14, (uint8)_random.getRandomNumber(2));
		return 1;
	case 336:
		if (!m[kFilm2Seen]) {
			say(1, 0);
			return 1;
		}
		say(30, 0, false);
		beginRoomAnimation(336, 19, 13, nullptr, 0, true, 80);
		return 1;
	case 337:
		say(31, m[kItem10Seen], false);
		m[kItem10Seen] = 1;
		return 1;
	case 338:
		if (!m[kItem10Seen])
			say(31, 0, false);
		m[kItem10Seen] = 1;
		_story.flags[kItem10Taken] = true;
		pickUp(10, 18, (uint8)_random.getRandomNumber(2), true, 255, 0);
		return 2;
	case 339:
		// A skipped exit finishes at once. The demo defers the action instead of animating the
		// hero.
		if (skippingExit())
			finishCustomAnimation(339);
		else if (_gameType == kDashwickMuseumDemo)
			deferMuseumAction(339);
		else
			beginActorAnimation(339, 70, 11, 6, 60);
		return 1;
	default:
		return 0;
	}
}

void Scene4050::leaveWorkshop() {
	leaveMuseumRoom(4061, kDoorway, 3, true);
}

// Cases that end with break refresh the museum. Those that return have handed over to a further
// animation or a film.
void Scene4050::finishCustomAnimation(uint16 action) {
	uint8 *m = _story.museum;
	switch (action) {
	case 326:
		_inventory.remove(7);
		pickUp(8, 22, 1, false, 255, 0);
		m[kHotspot2Stage] = 1;
		break;
	case 328:
		say(24, 0, false);
		holdRoomAnimation(428, kItem5Chunk, kItem5Frames, 29, true);
		break;
	case 428: {
		static const uint8 kShrug[] = {28, 27, 26, 25, 26, 27, 28, 29};
		beginRoomAnimation(438, kItem5Chunk, kItem5Frames, kShrug, ARRAYSIZE(kShrug), true, 80);
		break;
	}
	case 438:
		say(24, 1, false, 1);
		holdRoomAnimation(448, kItem5Chunk, kItem5Frames, 29, true);
		break;
	case 448:
		beginRoomAnimationRange(458, kItem5Chunk, kItem5Frames, 28, 0, true, 80);
		return;
	case 458:
		_inventory.museumStates[2] = 1;
		break;
	case 331:
		_inventory.remove(15);
		_audio.playEffect(48, 80, 0, false);
		beginRoomAnimationRange(454, kSusanSecondPostChunk, kSusanSecondPostFrames, 117, 143, false, 80);
		return;
	case 454:
		_susanTurned = true;
		say(26, 1, false);
		say(26, 2, false, 1);
		if (withRestoredContent())
			say(26, 3, false);
		deferMuseumAction(453);
		break;
	case 453:
		startMuseumFilm(6);
		return;
	case 333:
		_inventory.museumStates[3] = 1;
		say(28, 1, false);
		break;
	case 336:
		startMuseumFilm(4);
		return;
	case 456:
		_inventory.remove(12);
		say(30, 1, false);
		// After film 4 the hero steps aside while Susan walks right (452), which leads to film 3
		// and stage 1.
		walkTo(Common::Point(464, 544), 3, true, false, true);
		walkSusan(452, kWalkChunk, kWalkFrames);
		return;
	case 400:
		walkSusan(450, kWalkChunk, kWalkFrames);
		return;
	case 450:
		startMuseumFilm(2);
		return;
	// Her walk back reschedules the next walk 15 s plus random seconds ahead.
	case 451:
		_susanWalkDue = _now + 15000 + 1000 * _random.getRandomNumber(5);
		break;
	case 452:
		startMuseumFilm(3);
		return;
	case 405:
		pickUp(7, 65535, 255, false, 255, 0);
		deferMuseumAction(406);
		return;
	case 406:
		startMuseumFilm(5);
		return;
	case 339:
		m[kLeft] = 1;
		leaveWorkshop();
		break;
	default:
		return;
	}
	refreshMuseum();
}

void Scene4050::finishCustomFilm() {
	uint8 *m = _story.museum;
	switch (museumFilm()) {
	// Film 2 marks itself seen and walks her back. Film 3 moves the story to her second post with
	// the laser altered. Film 6 sets stage 2 and sends the hero out.
	case 2:
		m[kFilm2Seen] = 1;
		beginRoomAnimation(451, 24, 101, nullptr, 0, false, 80);
		break;
	case 3:
		m[kStage] = 1;
		m[kLaserAltered] = 1;
		say(30, 2, false);
		say(33, 1, false, 1);
		refreshMuseum();
		break;
	case 4:
		beginRoomAnimationRange(456, 19, 13, 4, 0, true, 80);
		break;
	case 5:
		say(32, 3, false);
		break;
	case 6:
		m[kStage] = 2;
		m[kHotspot2Stage] = 2;
		leaveWorkshop();
		break;
	default:
		break;
	}
}

void Scene4050::handleAnimationFrameHook() {
	const uint32 index = _animationIndex;
	switch (_animationAction) {
	case 450:
	case 452:
	case 451: {
		const bool back = _animationAction == 451;
		const Common::Array<AnimationFootstep> &steps = back ? kWalkBack : kWalkRight;
		playAnimationFootsteps(index, 1, steps.data(), steps.size());
		// Her walks change the prop at a fixed index: index 8 of a walk right shows frame 0, and
		// index 90 of the walk back shows frame 1. Storing the frame in _propFrame lets
		// applyCustomBackgroundPatches redraw it when the background is rebuilt at stage 0.
		if (index == (back ? 90u : 8u)) {
			_propFrame = back ? 1 : 0;
			_propOverlay.draw(_background, (uint)_propFrame, 0, 0);
		}
		break;
	}
	case 328:
	case 428:
		// Indices 2 and 4 of the drawer animation and of the 428 hold play effect 37.
		if (index == 2 || index == 4)
			_audio.playEffect(37, 80, 0, false);
		break;
	case 333:
		if (index == 15)
			_audio.playEffectAt(44, kToolSound, 70, 0, false);
		else if (index == 21)
			_audio.playEffectAt(14, kToolSound, 50, 0, true);
		else if (index == 127)
			_audio.stopEffect(0);
		break;
	default:
		break;
	}
}

} // namespace Dashwick
} // namespace Velmora
