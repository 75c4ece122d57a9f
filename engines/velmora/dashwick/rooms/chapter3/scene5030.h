/*
 * Declares the chapter 3 shack scene, a DashwickScene that holds its own archive, text store, room
 * picture, walk regions, hero actor, animations and film. It runs a fixed script of numbered
 * actions. The public operations feed clicks, time and pans in, and report drawing, captions,
 * speech, video and save state back out. The script keeps its progress in the current action, its
 * start time and its frame counters, plus the continuation actions to run after speech, walks and
 * head turns. The world-state flags (lid, plug, cleaning, cooler, drain, hatch, taken and examined
 * hotspots) are shared by the script, the room picture builder and the save state.
 */
#ifndef VELMORA_DASHWICK_ROOMS_SCENE5030_H
#define VELMORA_DASHWICK_ROOMS_SCENE5030_H

#include "common/array.h"
#include "common/random.h"
#include "graphics/managed_surface.h"

#include "chunk_archive.h"
#include "dashwick/actor/actor.h"
#include "dashwick/actor/animators.h"
#include "dashwick/actor/lip_sync.h"
#include "dashwick/actor/walk_path.h"
#include "dashwick/film/speech.h"
#include "dashwick/film/video.h"
#include "dashwick/graphics/animation.h"
#include "dashwick/scene.h"
#include "dashwick/ui/interrogation.h"
#include "stage_text.h"

namespace Audio {
class Mixer;
} // namespace Audio

namespace Velmora {

class DashwickAudio;
class DashwickStrings;

namespace Dashwick {

/**
 * The shack of chapter 3, where the desert demo starts: a scene of its own
 * with its own archive, walk map, hero, speech rows and a fixed script of
 * numbered actions (the wake-up film, the lid, the plug, the cleaning film,
 * the drain, the cooler, the hatch and the interrogation). It ends with a
 * room change to 5021 or by escaping into the demo's ending.
 */
class Scene5030 : public DashwickScene {
public:
	// Steps of the scene's script; kActionNone means no scripted action is running, so the scene
	// is idle. Most values only name a step, and their numbers are printed in debug logs.
	enum Action : uint8 {
		kActionNone = 0,
		kActionWakeUpFilm = 1,
		kActionGetUp = 2,
		kActionWakeUpLine2 = 3,
		kActionWakeUpLine3 = 4,
		kActionWakeUpLine4 = 5,
		kActionWakeUpTurn1 = 6,
		kActionWakeUpTurn2 = 7,
		kActionWalkToHotspot1 = 8,
		kActionHotspot1Remark = 9,
		kActionOpenLid = 10,
		kActionCloseLid = 11,
		kActionUnplugCooler = 12,
		kActionBeforeCleaning = 13,
		kActionCleaning = 14,
		kActionCleaningFilm = 15,
		kActionWaitForSpeech = 16,
		kActionScriptedWalk = 17,
		kActionHeadMovement = 18,
		kActionExamineAfterTurn = 19,
		kActionTurnBeforeExamine = 20,
		kActionPickUp = 21,
		kActionPickUpAnimation = 22,
		kActionPickUpRemark = 23,
		kActionShirtRemark = 24,
		kActionDrainIntro = 25,
		kActionFade = 26,
		kActionWalkToCooler = 27,
		kActionTurnAtCooler = 28,
		kActionReadyToDrain = 29,
		kActionTryMoveCooler = 30,
		kActionMoveCooler = 31,
		kActionBeforeMoveCooler = 32,
		kActionAfterMoveCooler = 33,
		kActionWalkToHatch = 34,
		kActionHatchRemark = 35,
		kActionDrainCooler = 36,
		kActionTurnAfterDrain = 37,
		kActionDrainRemark = 38,
		kActionOpenHatch = 39,
		kActionEnterHatch = 40,
		kActionLeaveThroughHatch = 41,
		kActionBeforeInterrogation = 42,
		kActionInterrogation = 43,
		kActionAfterInterrogation = 44,
		kActionStirHelmet = 45,
		kActionTurnAfterStirring = 46,
		kActionStirringRemark = 47,
		kActionStirHelmetAgain = 48,
		kActionEnterShack = 49
	};

	static constexpr int kRoomWidth = 1376;
	static constexpr int kRoomHeight = 600;
	static constexpr int kViewWidth = 1024;
	static constexpr int kViewHeight = 600;
	static constexpr int kViewTop = 84;
	// The room is wider than the view, so the camera's x runs from 0 to 1376 - 1024 = 352.
	static constexpr int kMaxCameraX = kRoomWidth - kViewWidth;
	// Sizes the hotspot table and the taken and examined arrays; taken() and examined() answer
	// false for any index at or above it.
	static constexpr uint kHotspots = 20;
	static constexpr uint kArchiveChunks = 50;

	/** One row of the shack's hotspot table. */
	struct Hotspot {
		Common::Point approach;
		uint8 facing;
		bool walkOnLook;
		bool walkOnUse;
		Common::Point lookAt;
	};
	// Indexed by hotspot number, one row per hotspot.
	static const Hotspot kHotspotTable[kHotspots];

	Scene5030(Audio::Mixer *mixer, DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);
	~Scene5030() override;

	// The scene operations.
	bool load(uint16 room) override;
	void start(uint32 now) override;
	void resume() override;
	void click(Common::Point screenPoint, DashwickVerb verb, uint8 item) override;
	bool canSkipExit(uint8 hotspot) const override;
	void skipExit(uint8 hotspot) override;
	void waitForExitClick(uint32 now) override;
	void update(uint32 now, int pan, bool inventoryOpen) override;
	void draw() override;
	void setCameraX(int x) override;
	int cameraX() const override { return _cameraX; }
	int roomWidth() const override { return kRoomWidth; }
	Graphics::ManagedSurface &screen() override { return _screen; }
	uint8 hotspotAt(Common::Point screenPoint) const override;
	uint8 actionCursor(uint8 hotspot) const override;
	DashwickVerb alternateVerb(uint8 hotspot) const override;
	Common::U32String actionCaption(uint8 hotspot, DashwickVerb verb, uint8 item) const override;
	const Common::U32String &committedCaption() const override { return _caption; }
	const Common::U32String &subtitle() const override;
	uint8 subtitleColor() const override;
	bool busy() const override;
	bool speaking() const override;
	uint speechFrame() const override;
	void skipSpeech() override;
	bool playingVideo() const override;
	uint8 inventoryPresentation() const override;
	uint8 inventoryFrame() const override;
	uint8 inventorySpeechPose() const override { return _speechPose; }
	void skipVideo() override;
	void sayInventory(const DashwickInventory::Reply &reply) override;
	bool escaped() const override { return _escaped; }
	bool canSave() const override;
	void captureState(DashwickSaveState &state) const override;
	bool restoreState(const DashwickSaveState &state, uint32 now, bool recentre) override;
	void setOptions(bool antialias, bool fastScrolling) override;
	Common::U32String hotspotName(uint8 hotspot) const override;

	// Resources.
	/** The first step of load(): takes `room` as the requested room and opens the shack's archive. */
	bool openRoom(uint16 room);
	/** Builds the room picture for the current state; false on a missing or damaged chunk. */
	bool loadRoomGraphics();
	/** Whether `data` is a whole patch whose runs lie inside the room and end exactly with it. */
	static bool validPatch(const Common::Array<byte> &data);
	/** Fills the voice and run-end tables of the stage's large rows from its cue table. */
	void buildRowTables();
	SceneTextStore &texts() { return _texts; }
	/** Says the rows of the stage cue (text, variant); nothing when the stage has none. */
	void sayCue(uint16 text, uint8 variant);

	// What the scene shows and holds.
	Action action() const { return _action; }
	uint32 actionFrame() const { return _actionFrame; }
	Common::Point heroPosition() const { return _heroPosition; }
	uint8 heroFacing() const { return _heroFacing; }
	// The drain scene waits for this to be false before it starts by itself.
	bool walking() const { return !_walkPath.done(); }
	bool lidOpen() const { return _lidOpen; }
	bool unplugged() const { return _unplugged; }
	bool cleaned() const { return _cleaned; }
	bool coolerMoved() const { return _coolerMoved; }
	bool lidRemarked() const { return _lidRemarked; }
	bool interrogated() const { return _interrogated; }
	uint8 drainState() const { return _drainState; }
	uint8 hatchState() const { return _hatchState; }
	bool taken(uint8 hotspot) const { return hotspot < kHotspots && _taken[hotspot]; }
	bool examined(uint8 hotspot) const { return hotspot < kHotspots && _examined[hotspot]; }
	uint16 speechRow() const { return _speechRow; }
	uint16 speechEndRow() const { return _speechEndRow; }
	// Counts the entries that buildRowTables() put into the voice table.
	uint32 largeRowCount() const { return _rowVoices.size(); }
	uint16 rowVoice(uint16 row) const;
	uint16 rowEnd(uint16 row) const;
	const Graphics::ManagedSurface &background() const { return _background; }
	DashwickInterrogation &interrogation() { return _interrogation; }
	const DashwickActor &actor() const { return _actor; }

private:
	// Walking and speech.
	void startWalk(uint8 facing);
	void arrive();
	void playWalkFootstep();
	void walkHero(uint32 delta, int pan);
	void updateIdle();
	void updateCamera(uint32 delta, int pan);
	void say(uint16 row);
	void waitForSpeech(uint16 text, uint8 variant, Action next);
	void showSpeechRow();
	void clearSpeech();
	uint32 staticRowCount() const;
	// Derives the hero's drawn height from his position in the room's perspective.
	float heroHeight() const { return DashwickActor::perspectiveHeight(_heroPosition); }

	// The script.
	void startAction(Action action);
	void updateAction();
	void finishAction();
	/** A cue at frame `frame`: true once, in the update whose frame reaches it. */
	bool reached(uint32 frame) const { return _previousFrame < frame && _actionFrame >= frame; }
	void headTurn(uint8 direction, uint16 hold, Action next);
	void scriptedWalk(Common::Point target, bool findPath, uint8 facing, Action next);
	void loadActionAnimation(uint chunk, uint frames);
	void applyPatch(uint chunk);
	void rebuildRoom(const char *failure);
	void useHotspot(uint8 hotspot);
	void examine(uint8 hotspot, bool afterTurn);
	void useItem(uint8 item, uint8 hotspot);
	void pickUp();
	void leaveShack();
	void checkDrainStart();
	void updateFilm();
	void placeHero(Common::Point position, uint8 facing);
	// The two actions driven by _video, whose frame counts at 24 per second rather than one per
	// kFrameTime.
	bool filmAction() const { return _action == kActionWakeUpFilm || _action == kActionCleaningFilm; }

	// Drawing.
	void drawHeroLayer();
	void fadeView(uint32 elapsed);

	DashwickAudio &_audio;
	DashwickInventory &_inventory;
	const DashwickStrings &_strings;
	DashwickGameType _gameType;
	uint16 _room = 0;

	ChunkArchive _archive;
	SceneTextStore _texts;
	Graphics::ManagedSurface _background;
	Graphics::ManagedSurface _screen;
	// The region mask, region table and zone data make up the walk map built in scriptedWalk();
	// empty zone data is passed as a null pointer.
	Common::Array<byte> _regionMask;
	Common::Array<byte> _regionTable;
	Common::Array<byte> _zoneData;
	Common::Array<uint16> _rowVoices;
	Common::Array<uint16> _rowEnds;

	// Picks footstep variants and random remark lines.
	Common::RandomSource _shackRandom;
	DashwickInterrogation _interrogation;
	// Set when an interrogation finishes; it chooses the variants of hotspot 1's cue and of the
	// post-interrogation remark.
	bool _interrogated = false;
	bool _startPending = false;
	bool _inventoryWasOpen = false;
	bool _antialias = false;
	bool _fastScrolling = false;

	DashwickActor _actor;
	DashwickSpeech _speech;
	DashwickIdleHead _idleHead;
	DashwickHeadMovement _headMovement;
	DashwickIdleBody _idleBody;
	DashwickAnimation _getUpAnimation;
	DashwickAnimation _lidHandAnimation;
	DashwickAnimation _lidAnimation;
	DashwickAnimation _unplugAnimation;
	DashwickAnimation _cleaningAnimation;
	// Shared by every scripted animation that loadActionAnimation() loads; each load replaces the
	// previous one.
	DashwickAnimation _actionAnimation;
	// Loaded next to the action animation when the cooler is drained.
	DashwickAnimation _drainingAnimation;
	DashwickAnimation _hatchAnimation;
	DashwickVideo _video;
	Common::Array<byte> _unpluggedPatch;
	Common::Array<byte> _lidOpenPatch;
	Common::Array<byte> _lidClosedPatch;
	Common::Array<byte> _localPatch;
	// Indexed by the patch column of the pickup table, 0 to 4; each one is drawn on the background
	// when its object is taken.
	Common::Array<byte> _pickupPatches[5];

	// Starting hero position, facing and camera offset; 111 lies inside the 0 to 352 camera range.
	Common::Point _heroPosition{623, 447};
	uint8 _heroFacing = 3;
	int _cameraX = 111;
	DashwickWalkPath _walkPath;
	DashwickCamera _camera;

	uint8 _clickedHotspot = 0;
	uint8 _clickedItem = 0;
	// Read by the hatch reaction, where the use verb gives a different line than other verbs.
	DashwickVerb _clickedVerb = kDashwickVerbNone;

	Action _action = kActionNone;
	// Set from _now by startAction(); updateAction() measures elapsed milliseconds from it.
	uint32 _actionStart = 0;
	uint32 _actionFrame = 0;
	// The frame of the previous update, kept so that reached() fires each cue once.
	uint32 _previousFrame = 0;
	// Continuations run when speech ends, a scripted walk ends or a head turn returns to idle; the
	// facing taken after the walk is stored beside them.
	Action _actionAfterSpeech = kActionNone;
	Action _actionAfterWalk = kActionNone;
	uint8 _facingAfterWalk = 0;
	Action _actionAfterHeadTurn = kActionNone;
	// The hotspot that a delayed examine or pickup acts on once its turn or speech is done.
	uint8 _examineHotspot = 0;
	uint8 _pickupHotspot = 0;

	uint16 _speechRow = 0;
	uint16 _speechEndRow = 0;
	uint16 _speechVoice = 0;
	bool _inventorySpeech = false;
	uint8 _speechPose = 0;
	DashwickInventory::Reply _pendingReply;

	// Story flags. The lid can toggle until draining starts. Cleaning, unplugging and moving the
	// cooler only ever become true in the script.
	bool _lidOpen = false;
	bool _unplugged = false;
	bool _cleaned = false;
	bool _coolerMoved = false;
	bool _lidRemarked = false;
	bool _escaped = false;
	bool _hatchExitSkippable = false;
	// The script sets it to 1 when the hero is ready to drain the cooler and to 2 once the cooler
	// is drained.
	uint8 _drainState = 0;
	// The script sets it to 1 once the cooler is moved, 2 once the hatch is opened and 3 once the
	// hero has gone into it.
	uint8 _hatchState = 0;
	bool _taken[kHotspots] = {};
	bool _examined[kHotspots] = {};

	Common::U32String _caption;
	// The update time that startAction() copies into _actionStart.
	uint32 _now = 0;
	uint32 _lastUpdate = 0;
	int _headFrame = -1;
};

} // namespace Dashwick
} // namespace Velmora

#endif
