#ifndef VELMORA_CHAPTER8_SCENE8010_H
#define VELMORA_CHAPTER8_SCENE8010_H

#include "common/array.h"
#include "common/str.h"

#include "chapter8/shore_sounds.h"
#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The shore where chapter 8 begins. A fisherman (layer 0) idles with blinks
 * and gestures, turns to talk, and sets the player his nonsense quiz; a
 * second layer loops its eight images. Two 135-frame clips lead to room 8020
 * and back; the travel map is reached from here too.
 */
class Scene8010 : public PlayableScene {
public:
	/** One generated quiz line: four stage cues (text id, variant) spoken in order. */
	struct FishermanQuizEntry {
		struct Fragment {
			uint8 textId = 0;
			uint8 variant = 0;
		};
		Fragment fragments[4];
	};

	enum FishermanMode : uint8 {
		kIdle = 0,
		kFirstGesture = 1,
		kSecondGesture = 2,
		kThirdGesture = 3,
		kTurningToPose = 4,
		kInPose = 5,
		kTurningBack = 6
	};

	static const uint32 kPromptLines = 9;
	static const uint32 kAnswers = 8;
	static const uint8 kFishermanFrameMap[28];
	static const uint8 kQuizAnswerOrder[8][8];
	static const uint8 kNoAnswer = 0xFF;

	explicit Scene8010(VelmoraEngine *engine);
	~Scene8010() override;

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void advanceAmbientAudio(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	Common::String dialogueMenuText(uint8 textGroup, uint8 textId) const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return 23; }
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override;

	/** One stretch of the fisherman's animation on layer 0. */
	void advanceFishermanIdle(uint32 elapsedMs);
	/** Turns him to face the player; false when the game was quit or left meanwhile. */
	bool enterFishermanConversationPose();
	/** Plays a 135-frame delta clip of the room; a skip applies the rest at once. */
	void drawTransitionClip(uint32 arenaChunk, bool showFirstFrameAtOnce);
	/** A clip frame's wait, with the layers, the loop track and the ambience running; true when interrupted. */
	bool waitTransitionFrameMillis(uint32 ms);
	void runFishermanConversation();

	// --- The quiz -------------------------------------------------------------------------
	/** The three turns; true when the quiz is won. */
	bool runFishermanQuiz();
	void initializeFishermanQuizData(uint8 question);
	void composeFishermanGeneratedPromptLines(uint8 line, Common::Array<Common::String> &lines) const;
	/** The fisherman recites one generated line; true when interrupted. */
	bool runFishermanGeneratedPrimarySpeechLine(uint8 line);
	/** Voices fragments firstFragment..3 of an entry; true when interrupted. */
	bool waitFishermanQuizFragmentVoices(const FishermanQuizEntry &entry, uint8 firstFragment, uint16 x,
	                                     uint32 minMillis);
	/** The answer menu: the chosen line 0-7, or kNoAnswer. */
	uint8 chooseFishermanQuizLine();
	void runFishermanSelectedAnswerSpeech(uint8 answer);
	/** The menu the answer choice shows (eight rows of the current answers). */
	DialogueMenuState quizAnswerMenu() const;
	/** The answer row under screen row y (rows of 21 pixels ending at 466), or none. */
	static uint8 quizMenuRowAt(int y);

	uint8 fishermanMode() const { return _fishermanMode; }
	uint8 fishermanRepeats() const { return _fishermanRepeats; }
	int32 loopTrackIndex() const { return _loopTrackIndex; }
	bool quizStyleToggle() const { return _quizStyleToggle; }
	void setQuizStyleToggle(bool value) { _quizStyleToggle = value; }
	void setQuizPromptEntry(uint32 line, const FishermanQuizEntry &entry) {
		_quizPromptEntries[MIN(line, kPromptLines - 1)] = entry;
	}
	const FishermanQuizEntry &quizPromptEntry(uint32 line) const { return _quizPromptEntries[MIN(line, kPromptLines - 1)]; }
	const Common::String &quizAnswerText(uint32 i) const { return _quizAnswerTexts[MIN(i, kAnswers - 1)]; }
	uint8 quizAnswerEntry(uint32 i) const { return _quizAnswerEntries[MIN(i, kAnswers - 1)]; }

private:
	void showFishermanFrame(uint8 frame) { _layerStack.setLayerFrame(0, frame); }
	uint8 fishermanFrame() const;
	void startGesture(uint8 frame, FishermanMode mode);
	/** Waits in 75-ms steps until the fisherman is back in `mode`; false when interrupted or left. */
	bool waitForFishermanMode(uint8 mode);
	void fishermanSays(uint8 variant);
	void playerSays(uint8 variant) { beginSecondarySpeechLine(98, variant); }
	/** Reloads the hotspot table, naming hotspot item 1 after row 7 once the fisherman was met. */
	void reloadHotspots();
	/** Redraws a layer whose image changed during a clip; true when it did. */
	bool redrawChangedLayer(uint32 layer, uint16 imageBefore);

	int32 _loopTrackIndex = -1;
	RoomIntervalTimer _idleClock;
	RoomIntervalTimer _poseClock;
	ShoreSounds _shoreSounds;
	FishermanQuizEntry _quizPromptEntries[kPromptLines];
	Common::String _quizAnswerTexts[kAnswers];
	uint8 _quizAnswerEntries[kAnswers] = {};
	uint8 _fishermanMode = kIdle;
	uint8 _fishermanRepeats = 0;
	bool _quizStyleToggle = false;
};

} // namespace Velmora

#endif
