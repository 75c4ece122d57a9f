#ifndef VELMORA_CHAPTER7_SCENE7020_H
#define VELMORA_CHAPTER7_SCENE7020_H

#include "chapter7/owner0_speech.h"
#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * Room 7020, a scene without play: Raz walks in, talks with the figure of
 * layer 0, the reveal of layer 1 takes her place, the room goes dark and the
 * first character's closing lines are heard; then the chapter's presentation
 * follows (state 9101).
 */
class Scene7020 : public PlayableScene {
public:
	static const uint8 kSpeakerLayerFrameMap[41];
	static const uint8 kRevealFrameSequence[9];

	explicit Scene7020(VelmoraEngine *engine);
	~Scene7020() override;

	/** True when the scene was played (also when cut short); false when loading failed. */
	bool play();
	bool loadOwner0StaticSpeechTables();

	void initializeCustomPreviewState() override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	void advanceAmbientAudio(uint32 elapsedMs) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	Common::String blockingSpeechText(uint16 record) const override;

	void runScriptedSequence();
	void runOpeningZivEntryAndIdleWaits();
	void runChunk6FrameRange(uint8 firstFrame, uint8 lastFrame, uint8 talkModeAfter);
	void runChunk7RevealFramesThenHold();
	void blackOutScenePalette();
	void beginOwner0SecondarySpeechLine(uint16 textId, uint8 variant);
	void beginOwner0PrimarySpeechLine(uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 red, uint8 green,
	                                  uint8 blue);
	void runOwner0SpeechCue(SpeechOverlay &overlay, uint16 textRecord, uint8 lineCount, uint16 speechSample, uint16 x,
	                        uint16 y, uint8 colour, bool useGivenY, bool animatePrimarySpeaker);

	const Owner0StaticSpeech &owner0Speech() const { return _owner0; }
	uint8 talkMode() const { return _talkMode; }
	bool holdLoopActive() const { return _holdLoopActive; }

private:
	/** Whether the scene must end here: the player quit or a game was loaded. */
	bool interrupted() const;
	/** Shows frames of a layer at 75 ms; Enter or Space shows the rest at once, Escape stops. */
	void runLayerFrames(uint32 layer, const uint8 *frames, uint32 count);
	void finishEntry();

	Owner0StaticSpeech _owner0;
	uint8 _talkMode = 0;
	bool _holdLoopActive = false;
	uint32 _holdLoopElapsedMillis = 0;
	bool _owner0CueRunning = false;
};

} // namespace Velmora

#endif
