#ifndef VELMORA_ROOMS_BLOCKING_SEQUENCE_H
#define VELMORA_ROOMS_BLOCKING_SEQUENCE_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * A room's cut-scene as a chain of blocking steps, built on the stack of an
 * action handler. After the player quits or the flow is left every step is a
 * no-op; after a media step was cut short the later media steps are skipped
 * while state steps still apply. The room commits its results only when
 * canFinalize() says so.
 */
class PlayableScene::BlockingSequence {
public:
	explicit BlockingSequence(PlayableScene &scene);

	BlockingSequence &layerFrames(uint32 layer, const AnimationFrameRange &range);
	BlockingSequence &presentedLayerFrames(uint32 layer, const AnimationFrameRange &range);
	BlockingSequence &presentedLayerTransition(uint32 layer, const AnimationTransition &transition);
	BlockingSequence &resourceLayerFrames(uint32 layer, uint32 chunk, uint16 sprite, const uint8 *frameMap,
	                                      uint32 frameMapLength, const AnimationFrameRange &range,
	                                      bool clearWhenDone);
	BlockingSequence &actorReplacement(const ActionOverlaySpec &spec);
	BlockingSequence &actorReplacement(uint32 chunk, uint32 sprite, const uint8 *frameTable, uint32 tableLength,
	                                   uint32 frameMillis);
	BlockingSequence &fadeFromBlack();
	BlockingSequence &actorPath(const SceneActorPose &pose, uint8 cel, bool stopOnSkip);
	BlockingSequence &primarySpeech(uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 r, uint8 g, uint8 b);
	BlockingSequence &secondarySpeech(uint16 textId, uint8 variant);
	BlockingSequence &sound(uint16 sample, uint8 volume);
	BlockingSequence &loopingSound(uint16 sample, uint8 volume);
	/** Acts even after the chain was aborted. */
	BlockingSequence &stopSound();
	BlockingSequence &actorPose(const SceneActorPose &pose, uint8 cel);
	BlockingSequence &framebufferPatch(uint8 code);

	bool canRun();
	bool canFinalize();
	/** Settles a media step the room ran itself. */
	void finishMediaStep(bool completed);
	void refresh();

	bool running() const { return _running; }
	bool aborted() const { return _aborted; }

private:
	/** Aborts on quit or leave; true when the step may go on. */
	bool beginStep();
	bool beginMediaStep() { return beginStep() && _running; }
	void abort();
	ResourceSpriteLayer *activeSprite(uint32 layer);

	PlayableScene &_scene;
	bool _running;
	bool _aborted;
};

} // namespace Velmora

#endif
