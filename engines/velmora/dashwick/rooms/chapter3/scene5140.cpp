// The desert introduction: the group walks in and talks its 35 rows, a film
// plays, the group comes back for the closing lines; the shack demo says its
// farewell instead and ends.

#include "dashwick/rooms/chapter3/scene5140.h"

#include "common/textconsole.h"

#include "dashwick/rooms/animation_set.h"
#include "dashwick/sound/audio.h"

#include <algorithm>

namespace Velmora {
namespace Dashwick {

namespace {

// Group frames move one step toward their target every 60 ms.
const uint32 kIntroFrameTime = 60;
// Indexed by pose 0 to 2, this is the logical rest frame. Speech adds speechFrame to it, and a
// blink adds 6; for example, pose 1 blinking shows 100 + 6 = 106.
const uint8 kIntroRestFrames[] = {130, 100, 60};
// These are the rest frames of the fourth, fifth and sixth animations. When that companion speaks,
// speechFrame modulo 6 is added to its rest frame.
const uint8 kIntroOthersRest[] = {27, 44, 25};

// Chunks and frame counts for the group, fourth, fifth and sixth animations, in the order
// loadCustomResources loads them.
const DashwickAnimationChunk kIntroAnimations[] = {{1, 130}, {2, 33}, {3, 51}, {4, 32}};

/** Ranges of the group's frame map: logical frames from `first` on show `frame` onwards (or `frame` held). */
const struct {
	uint8 first;
	uint8 frame;
	bool held;
} kIntroFrameRanges[] = {
    {0, 0, false},    {52, 51, true},   {61, 52, false},  {72, 51, true},  {80, 64, false},
    {97, 80, true},   {101, 81, false}, {112, 80, true},  {120, 93, false}, {129, 101, true},
    {131, 102, false}, {142, 101, true}, {150, 114, false}, {165, 80, true},
};

/** The walk-in's footsteps: frame, x. */
const struct {
	uint8 frame;
	int16 x;
} kIntroFootsteps[] = {{1, 800}, {1, 100}, {6, 512}, {11, 100}, {14, 800}, {15, 512}, {24, 512}};

const DashwickSequence::Command kIntroFilm[] = {
    {DashwickSequence::kLoadFilm, 6, 1, 0, 0, 11, nullptr},
    {DashwickSequence::kPlayFrames, 0, 0, 0, 0, 11, nullptr},
    {DashwickSequence::kPlayMusic, 20, 100, 0, 0, 11, nullptr},
    {DashwickSequence::kPlayFrames, 1, 186, 0, 0, 11, nullptr},
    {DashwickSequence::kSpeakWithPortrait, 1, 31, 0, 0, 11, nullptr},
    {DashwickSequence::kEnd, 0, 0, 0, 0, 11, nullptr},
};

// Rows: line variant (-1 none), speaker index, move from, to (equal: no move).
struct IntroRow {
	// A variant of -1 means the row only moves the group and no line is said.
	int8 variant;
	uint8 speaker;
	uint8 from;
	uint8 to;
};

// Speakers 0 to 2 are group poses and 3 to 5 are the other animations. Speaker 6 appears only on
// rows without a line.
const IntroRow kIntroRows[] = {
    {0, 5, 0, 0},       {1, 2, 0, 0},       {2, 3, 120, 128},   {3, 0, 0, 0},       {4, 4, 150, 165},
    {5, 1, 0, 0},       {-1, 6, 95, 80},    {6, 2, 0, 0},       {7, 5, 0, 0},       {8, 3, 120, 128},
    {9, 4, 150, 165},   {10, 5, 95, 80},    {11, 3, 120, 128},  {12, 0, 0, 0},      {13, 4, 150, 165},
    {14, 1, 0, 0},      {-1, 6, 164, 150},  {15, 0, 0, 0},      {16, 3, 0, 0},      {17, 5, 127, 120},
    {18, 4, 80, 96},    {19, 1, 0, 0},      {20, 5, 95, 80},    {21, 2, 0, 0},      {22, 3, 120, 128},
    {23, 4, 150, 165},  {24, 5, 95, 80},    {25, 2, 0, 0},      {-1, 6, 80, 96},    {26, 1, 0, 0},
    {-1, 6, 164, 150},  {27, 0, 0, 0},      {28, 4, 150, 165},  {29, 5, 95, 80},    {30, 3, 120, 128},
};

} // namespace

Scene5140::Scene5140(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	// say receives the row speaker plus one, so these colours serve row speakers 3 to 5.
	_speechColors[4] = 24;
	_speechColors[5] = 28;
	_speechColors[6] = 25;
}

int Scene5140::groupAnimationFrame(uint frame) {
	// Example: frame 55 falls in {52, 51, held} and gives 51. Frame 65 falls in {61, 52} and gives
	// 52 + 4 = 56. Frames of 166 or more give -1.
	if (frame >= kFrameMapSize)
		return -1;
	int at = 0;
	for (uint i = 0; i < ARRAYSIZE(kIntroFrameRanges); ++i) {
		if (frame >= kIntroFrameRanges[i].first)
			at = (int)i;
	}
	const auto &range = kIntroFrameRanges[at];
	return range.held ? range.frame : range.frame + (int)(frame - range.first);
}

bool Scene5140::loadCustomResources() {
	// The order here must match kIntroAnimations.
	DashwickAnimation *animations[] = {&_groupAnimation, &_fourthAnimation, &_fifthAnimation, &_sixthAnimation};
	for (uint i = 0; i < ARRAYSIZE(animations); ++i) {
		if (!loadDashwickAnimations(_archive, animations[i], &kIntroAnimations[i], 1))
			return false;
	}
	return true;
}

bool Scene5140::loadWalkMap() {
	// The walk map is left empty: a zero mask the size of the room, a 1536-entry zero table and no
	// zones.
	_mask.resize((uint32)_record->width * _record->height);
	std::fill(_mask.begin(), _mask.end(), 0);
	_baseTable.resize(1536);
	std::fill(_baseTable.begin(), _baseTable.end(), 0);
	_zones.clear();
	return true;
}

void Scene5140::runCustomEntrySequence() {
	_introPhase = 0;
	_introRow = 0;
	_groupFrame = 0;
	// On entry the group walks in along frames 0 to 51 in pose 2, with footsteps.
	_groupTarget = 51;
	_groupPose = 2;
	_introSpeaker = 6;
	_groupBlinks = false;
	_introClock = _now;
	deferAction(5140);
}

bool Scene5140::updateCustomSequence() {
	updateIntroduction();
	return true;
}

void Scene5140::finishCustomFilm() {
	// Only the shack demo without restored content loads these texts. _farewellTexts then switches
	// takeRow's text section from 1 to 0.
	if (farewell()) {
		if (!_texts.load("RESOURCE.003", "Dashwick demo farewell", 506, SceneTextStore::kRoomStaticSection,
		                 SceneTextStore::kRoomStaticCueOffset, false))
			error("Cannot load Dashwick demo farewell");
		_farewellTexts = true;
	}
	// With phase 2 set, this call starts the group's second walk-in as phase 3.
	updateIntroduction();
}

const Scene5140::Row *Scene5140::closingRows(uint &count) const {
	// Both lists begin with a silent move from 120 to 128, then the lines.
	static const Row kClosing[] = {{-1, 6, 120, 128}, {32, 0, 0, 0}, {33, 5, 0, 0}, {34, 0, 0, 0}};
	static const Row kFarewell[] = {{-1, 6, 120, 128}, {2, 0, 0, 0}, {4, 0, 0, 0}};
	if (farewell()) {
		count = ARRAYSIZE(kFarewell);
		return kFarewell;
	}
	count = ARRAYSIZE(kClosing);
	return kClosing;
}

void Scene5140::takeRow(const Row &row) {
	_introSpeaker = row.speaker;
	if (row.from != row.to) {
		_groupFrame = row.from;
		_groupTarget = row.to;
		// The pose follows the target: 120 or 80 gives pose 2, 96 or 165 gives pose 1, and
		// anything else gives pose 0. For example, row {4, 4, 150, 165} gives pose 1.
		_groupPose = row.to == 120 || row.to == 80 ? 2 : row.to == 96 || row.to == 165 ? 1 : 0;
	} else if (row.speaker <= 2) {
		_groupPose = row.speaker;
		_groupFrame = _groupTarget = kIntroRestFrames[row.speaker];
	}
	_introClock = _now;
	if (row.variant >= 0)
		say(_farewellTexts ? 0 : 1, (uint8)row.variant, false, (uint8)(row.speaker + 1));
}

void Scene5140::updateIntroduction() {
	// Phase 2 is set when the film starts. The first update after it resets the walk from 0 to 51
	// and moves to phase 3.
	if (_introPhase == 2) {
		_groupFrame = 0;
		_groupTarget = 51;
		_introRow = 0;
		_introSpeaker = 6;
		_introClock = _now;
		_introPhase = 3;
		return;
	}
	if (_now - _introClock >= kIntroFrameTime) {
		_introClock = _now;
		_groupBlinks = false;
		if (_groupFrame != _groupTarget) {
			_groupFrame = (uint8)(_groupFrame < _groupTarget ? _groupFrame + 1 : _groupFrame - 1);
			// Footsteps play only on the first walk-in, once for each table entry that matches the
			// new frame.
			if (_introPhase == 0) {
				for (const auto &step : kIntroFootsteps) {
					if (step.frame == _groupFrame)
						_audio.playFootstep(2, (uint8)_random.getRandomBit(), 100, step.x);
				}
			}
		} else if (_introSpeaker > 2 && _groupPose != 1) {
			// The group blinks only at rest, when no group pose is speaking and the pose is not 1.
			_groupBlinks = _random.getRandomNumber(14) == 0;
		}
	}
	// Rows advance only when the group has reached its target and no line is being said.
	if (_groupFrame != _groupTarget || speaking())
		return;
	if (_introPhase == 0 || _introPhase == 3) {
		// When a walk-in ends (phase 0 to 1, or 3 to 4) the group rests at frame 60.
		++_introPhase;
		_groupFrame = _groupTarget = 60;
	}
	if (_introPhase == 1) {
		// After all 35 rows the film plays, and phase 2 waits for finishCustomFilm.
		if (_introRow >= ARRAYSIZE(kIntroRows)) {
			_introPhase = 2;
			playFilm(kIntroFilm, 'E', false, false);
			return;
		}
		const IntroRow &r = kIntroRows[_introRow++];
		takeRow(Row{r.variant, r.speaker, r.from, r.to});
		return;
	}
	if (_introPhase != 4)
		return;
	uint count;
	const Row *rows = closingRows(count);
	if (_introRow < count) {
		takeRow(rows[_introRow++]);
		return;
	}
	// When the closing rows are done, the demo sets _escaped instead of leaving for room 5060.
	_animationAction = 0;
	if (_gameType == kDashwickShackDemo) {
		_escaped = true;
		return;
	}
	leaveDesertRoom(5060);
	copyQueuedExit();
}

void Scene5140::drawGroup(Graphics::ManagedSurface &surface, uint logical) const {
	const int frame = groupAnimationFrame(logical);
	if (frame >= 0 && (uint)frame < _groupAnimation.frameCount())
		_groupAnimation.draw(surface, (uint)frame, 0, 0);
}

bool Scene5140::drawCustomComposite(Graphics::ManagedSurface &surface) {
	const bool talking = speaking();
	uint group;
	// While the group walks or moves, the logical frame is its current frame. At rest it is the
	// pose's rest frame plus the speech or blink offset.
	if (_introPhase == 0 || _introPhase == 3 || _groupFrame != _groupTarget)
		group = _groupFrame;
	else if (talking && _introSpeaker <= 2)
		group = kIntroRestFrames[_groupPose] + speechFrame();
	else
		group = kIntroRestFrames[_groupPose] + (_groupBlinks ? 6 : 0);
	// From phase 3 on, only the group is drawn.
	if (_introPhase >= 3) {
		drawGroup(surface, group);
		return true;
	}
	const DashwickAnimation *others[] = {&_fourthAnimation, &_fifthAnimation, &_sixthAnimation};
	uint frames[3];
	for (uint i = 0; i < 3; ++i) {
		frames[i] = kIntroOthersRest[i];
		// During the walk-in each companion follows the group frame until it passes that
		// companion's rest frame minus one. For example, the fourth companion shows frames 0 to 26
		// and then holds at 27.
		if (_introPhase == 0 && _groupFrame <= kIntroOthersRest[i] - 1)
			frames[i] = _groupFrame;
		else if (talking && _introSpeaker == 3 + i)
			frames[i] = kIntroOthersRest[i] + speechFrame() % 6;
	}
	const auto drawOther = [&](uint i) {
		if (frames[i] < others[i]->frameCount())
			others[i]->draw(surface, frames[i], 0, 0);
	};
	// Draw order puts the fifth companion behind the group and the fourth and sixth in front of
	// it.
	drawOther(1);
	drawGroup(surface, group);
	drawOther(0);
	drawOther(2);
	return true;
}

} // namespace Dashwick
} // namespace Velmora
