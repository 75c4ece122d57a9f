// What each segment of the demo's closing montage prepares and plays.

#include "scenes/demo_montage_scene.h"

#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

// Frame maps given to defineLayer through FRAMES; the scripts step through their indices, e.g.
// indices 8..22 of kDemo3090Layer2Frames.
const uint8 kDemo3090Layer1Frames[] = {24, 25, 26};
const uint8 kDemo3090Layer2Frames[] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 11, 10, 9, 8, 7, 6, 5, 4, 0};
const uint8 kDemo2080Layer1Frames[] = {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const uint8 kDemo2080OverlayFrames[] = {0, 1, 2, 3, 4, 5, 4, 5, 4, 3, 2, 1, 0};
const uint8 kDemo3100Layer2Frames[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const uint8 kDemo3100Layer0Sequence[] = {17, 17, 18, 19, 20, 21};
const uint8 kDemo1080Layer0Frames[] = {0, 1, 2, 3, 16, 4, 17, 5, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18};
// Used by segment 1080's layer 1: its nine entries are indices 0..8, and 8 is where stepBlink ends
// a 1080 blink.
const uint8 kFiveFramePingPongFrames[] = {0, 1, 2, 3, 4, 3, 2, 1, 0};
const uint8 kDemo2010Layer0Frames[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 14,
                                       14, 14, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
const uint8 kDemo2010SwingFrames[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
const uint8 kDemo5030Layer1Frames[] = {0, 1,  2,  3,  4,  5,  2,  6,  0,  7,  8,  9,  9,  8,  7,
                                       9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
const uint8 kDemo5030Layer2Frames[] = {0, 1, 2, 3, 4, 5, 2, 1, 0, 1, 2, 3, 4, 6, 7, 7, 6, 4, 3, 2, 1, 8, 9, 10, 11, 12};
const uint8 kDemo7010Layer4Frames[] = {0, 1, 2, 3, 4, 5, 6, 5, 7, 8, 9, 10, 11, 12, 13, 21, 9, 8, 7, 0, 14, 15, 16, 17,
                                       18, 19, 20};
// Layer 1 of segment 6073 plays indices 4..8 and 12..16 around its line, then loops 17..24, the
// last of its 25 entries.
const uint8 kDualPoseSpeakerFrames[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                        7, 6, 5, 0, 13, 14, 15, 16, 17, 18, 19, 0};
const uint8 kDemo6073Layer2Frames[] = {0, 5, 6, 7, 8, 9, 10, 11, 12, 7, 6, 5, 0};
const uint8 kDemo4070Layer2Frames[] = {1, 2, 3, 3, 2, 1, 3, 4, 5, 6, 11, 1, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18,
                                       19, 1};

// The 2010 script plays layer 0 up to index 31 and the swing over indices 0..18, so these sizes
// guard those ranges.
static_assert(sizeof(kDemo2010Layer0Frames) == 32, "2010 layer 0 frames");
static_assert(sizeof(kDemo2010SwingFrames) == 19, "2010 swing frames");

// Subtitle colours for primaryLine, one RGB triple per speaker, with every component in 0..63.
const uint8 kGreen3090[3] = {44, 63, 19};
const uint8 kBlue2080[3] = {32, 48, 63};
const uint8 kViolet3100[3] = {63, 32, 63};
const uint8 kTeal1080[3] = {13, 50, 58};
const uint8 kCyan2010[3] = {0, 63, 63};
const uint8 kOrange5030[3] = {63, 32, 0};
const uint8 kLilac7010[3] = {51, 34, 57};
const uint8 kOlive6073[3] = {32, 50, 0};
const uint8 kBrown6073[3] = {40, 22, 11};
const uint8 kBlue4070[3] = {10, 25, 63};

// Music drops to 50 for the length of each speech line and returns to 100 afterwards.
const uint8 kSpeechVolume = 50;
const uint8 kFullVolume = 100;

// Expands to the table and its byte count, which equals the entry count because the tables are
// uint8.
#define FRAMES(table) table, sizeof(table)

} // namespace

// --- Step kinds ------------------------------------------------------------------------------

void DemoMontageScene::defineLayer(uint32 layer, uint32 chunk, uint16 spriteParameter, const uint8 *frameMap,
                                   uint32 mapLength, uint8 startFrame, SceneAnimationStratum stratum,
                                   SceneAnimationStratum currentStratum) {
	// Grows the layer array, so a segment can define layer n without defining the ones below it;
	// lower slots added this way stay as resize constructs them.
	Common::Array<SceneLayerStack::LayerState> &layers = _layerStack.layers();
	if (layers.size() < layer + 1)
		layers.resize(layer + 1);
	SceneLayerStack::LayerState &state = layers[layer];
	state.active = true;
	state.defaultStratum = stratum;
	// Passing kSceneStratumBehindActor as currentStratum means the same as stratum. For example,
	// (BehindActor, ActorReplacement) starts the layer as the actor's replacement while its
	// default stays behind the actor.
	state.stratum = currentStratum == kSceneStratumBehindActor ? stratum : currentStratum;
	state.defaultVisible = true;
	state.defaultFrame = startFrame;
	ResourceSpriteLayer &sprite = state.sprite;
	sprite.visible = true;
	sprite.arenaChunk = chunk;
	sprite.spriteParameter = spriteParameter;
	sprite.frameMap = frameMap;
	// A null map gets length 0, so mapLength is ignored in that case.
	sprite.frameMapLength = frameMap ? mapLength : 0;
	sprite.frame = startFrame;
	// Recording the current image as the previous one keeps a freshly defined layer from counting
	// as changed.
	sprite.previousImage = sprite.image();
	sprite.imageChanged = false;
}

void DemoMontageScene::addTrack(uint32 mode, uint32 layer, uint8 first, uint8 last, uint32 frameMillis) {
	RealtimeAnimationTracks::Track track;
	track.mode = mode;
	track.layerIndex = layer;
	track.firstFrame = first;
	track.lastFrame = last;
	// The track starts on its first frame, and the layer is set there at once, so the next
	// composite already shows it.
	track.currentFrame = first;
	track.frameMillis = frameMillis;
	_animationTracks.appendTrack(track);
	_layerStack.setLayerFrame(layer, first);
}

bool DemoMontageScene::layerShown(uint32 layer) const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	return state && state->sprite.visible;
}

void DemoMontageScene::showLayer(uint32 layer, bool shown) {
	// A layer is shown only if its sprite has content, so asking to show an empty one leaves it
	// hidden; undefined layers are ignored.
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
		state->sprite.visible = shown && state->sprite.hasContent();
}

void DemoMontageScene::patch(uint32 chunk) {
	// Changes the base framebuffer, so the patch stays in every later composite of the segment.
	drawArenaBlockList(*this, chunk, _surfaces.baseFramebuffer);
}

void DemoMontageScene::setMusicVolume(uint8 volume) {
	_engine->gameplayMusic().setVolume(volume, 0);
}

void DemoMontageScene::walk(int x, int y, uint8 facing) {
	if (stopping())
		return;
	// A failed walk sets _skipRequested, which stops every remaining step of the montage.
	if (!walkActiveActorTo(x, y, facing, 0, true))
		_skipRequested = true;
}

void DemoMontageScene::primaryLine(uint32 layer, uint8 base, uint16 text, uint8 variant, uint16 x, uint16 y,
                                   const uint8 *rgb) {
	if (stopping())
		return;
	// While the line plays, the speech-animation overrides drive this layer from frame base, five
	// frames of 100 ms each.
	_speechLayer = (int32)layer;
	_speechBaseFrame = base;
	// Music is lowered only around the speech call, and _speechLayer returns to -1 afterwards, so
	// later speech leaves the layer alone.
	setMusicVolume(kSpeechVolume);
	beginPrimarySpeechLineWithAnimationGroup(text, variant, x, y, rgb[0], rgb[1], rgb[2], 0);
	setMusicVolume(kFullVolume);
	_speechLayer = -1;
}

void DemoMontageScene::secondaryLine(uint16 text, uint8 variant) {
	if (stopping())
		return;
	setMusicVolume(kSpeechVolume);
	beginSecondarySpeechLine(text, variant);
	setMusicVolume(kFullVolume);
}

template<class Sound>
void DemoMontageScene::loopFrames(uint32 layer, uint8 first, uint8 last, uint32 frameMillis, Sound sound) {
	// Unlike frames(), every frame including the last waits frameMillis, and the sound callback
	// runs after each frame is set. An interrupted wait just returns, with no jump to the last
	// frame.
	for (uint32 f = first; f <= last && !stopping(); f++) {
		_layerStack.setLayerFrame(layer, (uint8)f);
		sound((uint8)f);
		if (wait(frameMillis))
			return;
	}
}

void DemoMontageScene::waitWhileEffectPlays() {
	// Polls every 10 ms until player 0 is silent or the montage is stopping.
	while (!stopping() && soundPlayer(0).isPlaying())
		if (wait(10))
			return;
}

// --- Segments --------------------------------------------------------------------------------

void DemoMontageScene::setup() {
	// Runs after load and before the first composite; the idle effects and drawing hooks read the
	// layers it defines from the first frame on.
	switch (_segment) {
	case 3090:
		defineLayer(0, 9, 26, nullptr, 0, 0);
		addTrack(RealtimeAnimationTracks::kLoop, 0, 0, 25, 100);
		defineLayer(1, 12, 38, FRAMES(kDemo3090Layer1Frames), 0);
		defineLayer(2, 11, 36, FRAMES(kDemo3090Layer2Frames), 7);
		patch(6);
		soundPlayer(1).playSample(14, kFullVolume, true);
		break;
	case 2080:
		// Fire segments (2080, 5030, 4070) keep the undimmed palette here; without that copy
		// applyFirePalette does nothing.
		keepBasePalette();
		defineLayer(0, 10, 26, nullptr, 0, 0);
		addTrack(RealtimeAnimationTracks::kLoop, 0, 0, 25, 100);
		defineLayer(1, 5, 16, FRAMES(kDemo2080Layer1Frames), 11);
		break;
	case 3100:
		defineLayer(0, 6, 22, nullptr, 0, 6);
		// Layer 1 of 3100 starts hidden, so stepBlink waits until runSegment3100 shows it.
		defineLayer(1, 12, 16, nullptr, 0, 15);
		showLayer(1, false);
		patch(10);
		soundPlayer(1).playSample(38, 5, true);
		break;
	case 2060:
		setupMaze();
		break;
	case 1080: {
		// Segment 1080 clears walkable values 2, 4 and 6 and region 6 to 0 before its layers are
		// defined.
		Common::Array<byte> &walkable = _surfaces.walkableMask;
		for (byte &v : walkable)
			if (v == 2 || v == 4 || v == 6)
				v = 0;
		for (byte &v : _surfaces.regionTable)
			if (v == 6)
				v = 0;
		defineLayer(0, 8, 19, FRAMES(kDemo1080Layer0Frames), 9);
		// Starts stepLayerLoop on layer 0 from frame 9 until runSegment1080 turns it off.
		_loopActive = true;
		defineLayer(1, 11, 5, FRAMES(kFiveFramePingPongFrames), 0, kSceneStratumInFrontOfActor);
		break;
	}
	case 2010:
		// In segment 2010 only walkable values 1 and 4 are kept.
		for (byte &v : _surfaces.walkableMask)
			if (v != 1 && v != 4)
				v = 0;
		defineLayer(0, 7, 28, FRAMES(kDemo2010Layer0Frames), 0);
		showLayer(0, false);
		break;
	case 5030:
		keepBasePalette();
		defineLayer(0, 8, 26, nullptr, 0, 0);
		addTrack(RealtimeAnimationTracks::kLoop, 0, 0, 25, 100);
		defineLayer(1, 9, 23, FRAMES(kDemo5030Layer1Frames), 15);
		defineLayer(2, 10, 13, FRAMES(kDemo5030Layer2Frames), 21);
		soundPlayer(1).playSample(14, kFullVolume, true);
		soundPlayer(2).playSample(39, 50, true);
		break;
	case 7010:
		// In 7010, layers 0..3 share chunk 10 and start at frames 0, 4, 8 and 12, the rest frames
		// that stepFidget uses.
		for (uint32 layer = 0; layer < 4; layer++)
			defineLayer(layer, 10, 16, nullptr, 0, (uint8)(layer * 4));
		defineLayer(4, 8, 22, FRAMES(kDemo7010Layer4Frames), 0, kSceneStratumInFrontOfActor);
		defineLayer(5, 9, 2, nullptr, 0, 0, kSceneStratumInFrontOfActor);
		break;
	case 6073:
		defineLayer(0, 13, 5, nullptr, 0, 0, kSceneStratumInFrontOfActor);
		defineLayer(1, 12, 20, FRAMES(kDualPoseSpeakerFrames), 0, kSceneStratumInFrontOfActor);
		defineLayer(2, 11, 13, FRAMES(kDemo6073Layer2Frames), 0, kSceneStratumInFrontOfActor);
		break;
	case 4070:
		keepBasePalette();
		patch(7);
		defineLayer(0, 11, 2, nullptr, 0, 0);
		addTrack(RealtimeAnimationTracks::kRandom, 0, 0, 1, 100);
		defineLayer(1, 12, 26, nullptr, 0, 0);
		addTrack(RealtimeAnimationTracks::kLoop, 1, 0, 25, 100);
		defineLayer(2, 9, 20, FRAMES(kDemo4070Layer2Frames), 11);
		// The 4070 speaker layer stays hidden until the end of runSegment4070.
		showLayer(2, false);
		soundPlayer(1).playSample(14, kFullVolume, true);
		break;
	default:
		break;
	}
}

// Each script checks stopping() between steps, and the step helpers return at once after a stop,
// so a skip falls through quickly.
void DemoMontageScene::runSequence() {
	switch (_segment) {
	case 3090:
		runSegment3090();
		break;
	case 2080:
		runSegment2080();
		break;
	case 3100:
		runSegment3100();
		break;
	case 2060:
		runSegment2060();
		break;
	case 1080:
		runSegment1080();
		break;
	case 2010:
		runSegment2010();
		break;
	case 5030:
		runSegment5030();
		break;
	case 7010:
		runSegment7010();
		break;
	case 6073:
		runSegment6073();
		break;
	case 4070:
		runSegment4070();
		break;
	default:
		break;
	}
}

void DemoMontageScene::runSegment3090() {
	walk(437, 367, 5);
	// Layer 2 plays indices 8..22 at 100 ms; at indices 13, 14 and 15, layer 1 is set to 1, then
	// 2, then back to 0.
	loopFrames(2, 8, 22, 100, [this](uint8 f) {
		if (f >= 13 && f <= 15)
			_layerStack.setLayerFrame(1, (uint8)(f == 15 ? 0 : f - 12));
	});
	if (stopping())
		return;
	// Layer 2 goes back to index 0 before it becomes the speaking layer with base 0.
	_layerStack.setLayerFrame(2, 0);
	primaryLine(2, 0, 99, 1, 340, 172, kGreen3090);
	secondaryLine(98, 3);
	primaryLine(2, 0, 99, 4, 340, 172, kGreen3090);
}

void DemoMontageScene::runSegment2080() {
	primaryLine(1, 11, 99, 12, 425, 105, kBlue2080);
	if (stopping())
		return;
	showLayer(1, false);
	defineLayer(2, 6, 33, nullptr, 0, 0);
	// Plays frames 0..32 at 75 ms, with a resident effect on frames 6, 12, 19, 24 and 30.
	loopFrames(2, 0, 32, 75, [this](uint8 f) {
		if (f == 6 || f == 12 || f == 19 || f == 24 || f == 30)
			playResidentSoundEffect(10, kFullVolume);
	});
	if (stopping())
		return;
	showLayer(2, false);
	walk(360, 323, 5);
	if (!stopping())
		wait(1000);
	walk(383, 305, 5);
	if (stopping())
		return;

	ActionOverlaySpec overlay(7, 6, FRAMES(kDemo2080OverlayFrames), 100);
	overlay.skipsFinalRedraw = true;
	overlay.frameEvents.push_back(sampleFrameEvent(6, 34, kFullVolume, false));
	runActorReplacement(overlay);
	if (stopping())
		return;
	// From here the actor is hidden, and drawComposite2080 switches to its clip phase once
	// _clipFrame is 0 or more.
	_config.showsActiveActor = false;
	defineLayer(3, 7, 6, nullptr, 0, 0);
	soundPlayer(0).playSample(35, kFullVolume, false);
	_clipFrame = 0;
	for (int i = 0; i < 20; i++) {
		if (wait(100))
			break;
		_clipFrame++;
	}
	// Forced to 19 so the final picture shows all 20 deltas (0..19) even if a wait broke the loop
	// early; a loop that runs to the end leaves it at 20.
	_clipFrame = 19;
}

void DemoMontageScene::runSegment3100() {
	primaryLine(0, 0, 99, 6, 511, 182, kViolet3100);
	secondaryLine(98, 11);
	if (stopping())
		return;
	defineLayer(2, 8, 11, FRAMES(kDemo3100Layer2Frames), 0, kSceneStratumBehindActor,
	            kSceneStratumActorReplacement);
	bool swungSounded = false, handSounded = false;
	// 45 ticks of 25 ms (t = 0..1100). Layer 2 shows t / 75 capped at 11, e.g. t = 375 gives frame
	// 5 and sample 37. The flag plays that sample only once, although frame 5 lasts three ticks.
	for (uint32 t = 0; t <= 1100; t += 25) {
		const uint8 frame = (uint8)MIN<uint32>(t / 75, 11);
		_layerStack.setLayerFrame(2, frame);
		if (frame == 5 && !swungSounded) {
			soundPlayer(0).playSample(37, kFullVolume, false);
			swungSounded = true;
		}
		// From t = 450, layer 0 follows kDemo3100Layer0Sequence, one entry per 100 ms; index 5 (t
		// = 950) plays sample 36 once.
		if (t >= 450) {
			const uint32 index = MIN<uint32>((t - 450) / 100, 5);
			_layerStack.setLayerFrame(0, kDemo3100Layer0Sequence[index]);
			if (index == 5 && !handSounded) {
				soundPlayer(0).playSample(36, kFullVolume, false);
				handSounded = true;
			}
		}
		if (wait(25))
			return;
	}
	showLayer(2, false);
	showLayer(0, false);
	// Showing layer 1 here is what lets stepBlink start in this segment.
	showLayer(1, true);
	// Patch 9 goes into the base picture, so it stays for the closing line and the curtain.
	patch(9);
	secondaryLine(98, 12);
}

void DemoMontageScene::runSegment2060() {
	walk(338, 364, 255);
	walk(739, 240, 255);
}

void DemoMontageScene::runSegment1080() {
	secondaryLine(0, 0);
	walk(498, 326, 1);
	if (stopping())
		return;
	// Stops the idle loop on layer 0, then plays on from wherever it stood up to frame 18 at 75
	// ms.
	_loopActive = false;
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(0);
	frames(0, layer ? layer->sprite.frame : 0, 18, 75);
	if (stopping())
		return;
	// Silences any sample that stepLayerLoop may have started.
	soundPlayer(2).stop();
	_layerStack.setLayerFrame(0, 0);
	primaryLine(0, 0, 99, 0, 558, 132, kTeal1080);
}

void DemoMontageScene::runSegment2010() {
	walk(540, 294, 5);
	if (stopping())
		return;
	// The swing replaces the actor while its 19 indices play at 50 ms; index 9 plays sample 30.
	defineLayer(1, 5, 10, FRAMES(kDemo2010SwingFrames), 0, kSceneStratumBehindActor, kSceneStratumActorReplacement);
	loopFrames(1, 0, 18, 50, [this](uint8 f) {
		if (f == 9)
			soundPlayer(0).playSample(30, kFullVolume, false);
	});
	if (stopping())
		return;
	showLayer(1, false);
	// Waits for sample 30 to finish before the next sample starts on the same player.
	waitWhileEffectPlays();
	if (stopping())
		return;
	soundPlayer(0).playSample(31, kFullVolume, false);
	defineLayer(1, 6, 16, nullptr, 0, 0);
	frames(1, 0, 15, 100);
	waitWhileEffectPlays();
	if (stopping())
		return;
	// Patch 8 goes into the base picture before layer 0 is revealed.
	patch(8);
	showLayer(1, false);
	showLayer(0, true);
	frames(0, 0, 21, 100);
	// Speech base frame 21 is the index where the preceding frames() call stopped.
	primaryLine(0, 21, 3, 0, 450, 120, kCyan2010);
	secondaryLine(3, 1);
	primaryLine(0, 21, 3, 4, 450, 120, kCyan2010);
	frames(0, 26, 31, 100);
	// Ends on (304, 261), the point that paletteRegionAt maps to region 1.
	walk(304, 261, 255);
}

void DemoMontageScene::runSegment5030() {
	primaryLine(2, 21, 96, 4, 628, 283, kOrange5030);
	if (stopping())
		return;
	// Layer 3 replaces the actor, starting at frame 5.
	defineLayer(3, 13, 11, nullptr, 0, 5, kSceneStratumBehindActor, kSceneStratumActorReplacement);
	// Realtime speech does not go through primaryLine, so the speech layer and base frame are set
	// by hand here and cleared after waitForRealtimeSpeech.
	_speechLayer = 1;
	_speechBaseFrame = 15;
	setMusicVolume(kSpeechVolume);
	startRealtimePrimarySpeechLine(97, 2, 441, 292, 0, 32, 63, 0, 0, 255);
	// Layer 3 steps through 5, 5, 0 at 75 ms while the line is already playing.
	const uint8 steps[] = {5, 5, 0};
	for (uint8 frame : steps) {
		_layerStack.setLayerFrame(3, frame);
		if (wait(75))
			break;
	}
	waitForRealtimeSpeech(true);
	setMusicVolume(kFullVolume);
	_speechLayer = -1;
}

void DemoMontageScene::runSegment7010() {
	frames(4, 7, 11, 100);
	primaryLine(4, 10, 8, 0, 250, 310, kLilac7010);
	primaryLine(4, 10, 8, 3, 250, 310, kLilac7010);
	frames(4, 15, 19, 100);
	if (stopping())
		return;
	// Layer 4 goes back to index 0 before the walk.
	_layerStack.setLayerFrame(4, 0);
	walk(363, 479, 3);
	secondaryLine(7, 2);
}

void DemoMontageScene::runSegment6073() {
	frames(1, 4, 8, 75);
	primaryLine(1, 8, 15, 0, 380, 168, kOlive6073);
	frames(1, 12, 16, 75);
	if (stopping())
		return;
	// After the first speaker finishes, a track loops layer 1 over indices 17..24 at 125 ms while
	// layer 2 speaks.
	_layerStack.setLayerFrame(1, 17);
	addTrack(RealtimeAnimationTracks::kLoop, 1, 17, 24, 125);
	frames(2, 1, 4, 75);
	primaryLine(2, 4, 15, 1, 456, 150, kBrown6073);
	frames(2, 9, 12, 75);
	if (!stopping())
		_layerStack.setLayerFrame(2, 0);
}

void DemoMontageScene::runSegment4070() {
	defineLayer(3, 8, 31, nullptr, 0, 0);
	// Samples 11, 12 and 13 are all started on player 0 (at the start and on frames 17 and 28);
	// frames 21 and 24 play a resident effect instead.
	soundPlayer(0).playSample(11, kFullVolume, false);
	loopFrames(3, 0, 30, 100, [this](uint8 f) {
		if (f == 17)
			soundPlayer(0).playSample(12, kFullVolume, false);
		else if (f == 21 || f == 24)
			playResidentSoundEffect(4, kFullVolume);
		else if (f == 28)
			soundPlayer(0).playSample(13, kFullVolume, false);
	});
	if (stopping())
		return;
	// Swaps the 31-frame layer 3 for the speaker layer that setup left hidden.
	showLayer(3, false);
	showLayer(2, true);
	primaryLine(2, 11, 18, 0, 455, 167, kBlue4070);
	frames(2, 0, 3, 100);
	primaryLine(2, 6, 18, 1, 412, 159, kBlue4070);
	// Plays indices 3..0 backwards, ending on index 0.
	frames(2, 3, 0, 100);
	primaryLine(2, 11, 99, 3, 455, 167, kBlue4070);
}

} // namespace Velmora
