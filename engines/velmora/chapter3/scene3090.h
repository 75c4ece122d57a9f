#ifndef VELMORA_CHAPTER3_SCENE3090_H
#define VELMORA_CHAPTER3_SCENE3090_H

#include "common/array.h"

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * The blind musician's room of chapter 3. He plays all the time, and each
 * loop strikes a note that steps the note layer; he stops to talk, to open
 * the window once the straw burns in the fireplace, and to take the
 * saxophone. Nine saxophone notes and the open window solve the note layer.
 * A salt shaker and a dowsing rod can be taken. One exit, back to room 3080.
 */
class Scene3090 : public PlayableScene {
public:
	enum Layer : uint32 { kBackgroundLayer = 0, kWindowLayer = 1, kNoteLayer = 2, kBlindManLayer = 3 };

	explicit Scene3090(VelmoraEngine *engine);
	~Scene3090() override;

	AmbientAudioProfile ambientAudioProfile() const override;
	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void advancePrimarySpeechAnimation(uint32 elapsedMs) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;

	void resetAnimationLayers();
	void advanceBlindManLayer(uint32 elapsedMs);
	void advancePuzzleLayer(uint32 elapsedMs);
	void advanceWindowLayer(uint32 elapsedMs);
	void beginBlindManSpeechAnimation();
	void advanceBlindManSpeechAnimation(uint32 elapsedMs);
	void endBlindManSpeechAnimation();
	void runSaltShakerPickup();
	void runDowsingRodPickup();

	/** Lowers his instrument; false when a quit or a loaded game cut it short. */
	bool stopBlindManPlaying();
	void setBlindManPostConversationFrame();
	void initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records);
	void beginBlindManResponse(uint8 variant);
	void runBlindManConversation();
	void runUseStrawInFireplace();
	void runWindowOpeningSequence();
	void runSaxophoneHandoff();

	uint8 blindManFrame() const { return _blindManFrame; }
	uint8 puzzleFrame() const { return _puzzleFrame; }
	bool puzzleRunning() const { return _puzzleRunning; }
	bool blindManPlaying() const { return _blindManPlaying; }
	bool blindManResumePending() const { return _blindManResumePending; }
	bool blindManBusy() const { return _blindManBusy; }
	bool windowRunning() const { return _windowRunning; }
	uint8 windowFrame() const { return _windowFrame; }

private:
	bool saxophone();
	/** The talking frame: 0, or 36 with the saxophone. */
	uint8 baseFrame();
	void showBlindMan();
	void strikeNote();
	void runPickup(uint16 flag, uint16 takenLine, uint8 code, uint8 item);
	/** Plays layer 3 from its frame to `last`, 100 ms a frame, unskippable; false when cut short. */
	bool playBlindManFrames(uint8 last, const Common::Array<AnimationFrameEvent> &events);

	int32 _backgroundTrackIndex = -1;
	uint8 _blindManFrame = 0;
	uint32 _blindManElapsedMillis = 0;
	uint32 _blindManPeriodMillis = 0;
	uint8 _puzzleFrame = 0;
	uint32 _puzzleElapsedMillis = 0;
	uint32 _puzzlePeriodMillis = 0;
	uint8 _windowFrame = 0;
	uint32 _windowElapsedMillis = 0;
	uint32 _windowPeriodMillis = 0;
	bool _puzzleRunning = false;
	bool _windowRunning = false;
	bool _blindManBusy = false;
	bool _blindManSpeaking = false;
	bool _blindManPlaying = true;
	bool _blindManResumePending = false;
	uint8 _blindManSpeechFrame = 0xFF;
	uint32 _blindManSpeechElapsedMillis = 0;
};

} // namespace Velmora

#endif
