#ifndef VELMORA_DASHWICK_ROOMS_ROOM_SCENE_H
#define VELMORA_DASHWICK_ROOMS_ROOM_SCENE_H

#include "common/array.h"
#include "common/random.h"
#include "graphics/managed_surface.h"

#include "chunk_archive.h"
#include "dashwick/actor/actor.h"
#include "dashwick/actor/animators.h"
#include "dashwick/actor/walk_path.h"
#include "dashwick/film/sequence.h"
#include "dashwick/film/speech.h"
#include "dashwick/graphics/animation.h"
#include "dashwick/rooms/room_records.h"
#include "dashwick/scene.h"
#include "stage_text.h"

namespace Velmora {

class DashwickAudio;
class DashwickStrings;

/** One choice of a conversation menu. */
struct DashwickDialogueChoice {
	uint8 available;    ///< non-zero: offered
	uint8 nextMenu;     ///< menu within the new level, for navigations 1, 2 and 4
	uint8 navigation;   ///< 0 end, 1 a level deeper, 2 a level up, 3 stay, 4 two levels up
	uint8 lineVariant;  ///< variant of the hero's line
	uint8 replyVariant; ///< variant of the partner's reply; 255 none
	uint8 event;        ///< non-zero: withdrawn after use and handed to the room
	uint8 marker;       ///< 255 on ordinary topics; leave and back choices carry another value
	uint8 unused;
};

/** The story bytes every room may read and write; they travel through the save state. */
struct DashwickRoomStory {
	uint8 hospital[20] = {};
	uint8 museum[44] = {};
	uint16 museumValue = 0;
	uint32 museumCounter = 0;
	uint8 desertSpots[10] = {};
	uint8 desert[53] = {};
	uint32 desertWords[2] = {};
	uint8 town[97] = {};
	uint8 chapter5[21] = {};
	uint8 finale[51] = {};
	uint32 counters[2] = {};
	bool flags[5] = {};
	uint8 value = 0;
};

/**
 * The base of every playable room: loads the room's archive, texts, masks
 * and background, keeps the hero's place, the camera, the click in hand and
 * the spoken line, runs the chain of actions a click asks for, draws the
 * view and exchanges the story with the save state. Room classes customise
 * it through the hooks below.
 *
 * The rooms fall into six areas (hospital, museum, desert, town, Hopi
 * village, finale), each with its own rules for starting, resuming, the
 * frame, leaving, deferred actions and inventory replies; the base picks
 * the family by room number and game type.
 */
class DashwickRoomScene : public DashwickScene {
public:
	static constexpr int kViewWidth = 1024;
	static constexpr int kViewHeight = 600;
	static constexpr int kViewTop = 84;
	static constexpr uint8 kNoFacing = 255;
	static constexpr uint32 kMaxElapsed = 100;

	DashwickRoomScene(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	                  DashwickGameType type);
	~DashwickRoomScene() override;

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
	int roomWidth() const override { return _background.w; }
	Graphics::ManagedSurface &screen() override { return _screen; }
	uint8 hotspotAt(Common::Point screenPoint) const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	uint8 actionCursor(uint8 hotspot) const override;
	bool preferLook(uint8 hotspot) const override;
	bool isWalkHotspot(uint8 hotspot) const override;
	Common::U32String actionCaption(uint8 hotspot, DashwickVerb verb, uint8 item) const override;
	const Common::U32String &committedCaption() const override { return _committedCaption; }
	const Common::U32String &subtitle() const override { return filmRunning() ? _film->subtitle() : _speech.text(); }
	uint8 subtitleColor() const override { return filmRunning() ? _film->subtitleColor() : _speech.colour(); }
	bool playingVideo() const override { return filmRunning(); }
	void skipVideo() override;
	bool busy() const override;
	bool speaking() const override {
		return filmRunning() ? _film->lineShown() : _lineWaiting || _speech.shown();
	}
	uint speechFrame() const override {
		return filmRunning() ? _film->mouth() : _lineWaiting ? 0 : _speech.mouth(_now);
	}
	/** The speaker of the line shown now (0 the hero), or -1 when no line of the room is shown. */
	int lineSpeaker() const {
		if (filmRunning() || _lineWaiting || !_speech.shown() || _speechIndex >= _speechQueue.size())
			return -1;
		return _speechQueue[_speechIndex].speaker;
	}
	uint8 inventoryPresentation() const override;
	uint8 inventorySpeechPose() const override;
	void skipSpeech() override;
	void chooseDialogue(uint index) override;
	void sayInventory(const DashwickInventory::Reply &reply) override;
	uint8 inventoryFrame() const override;
	bool escaped() const override { return _escaped; }
	bool canSave() const override;
	void captureState(DashwickSaveState &state) const override;
	bool restoreState(const DashwickSaveState &state, uint32 now, bool roomChange) override;
	void setOptions(bool antialias, bool fastScrolling) override;

	// Hooks.
	virtual bool loadCustomResources() { return true; }
	virtual bool loadBackground();
	virtual bool applyCustomBackgroundPatches() { return true; }
	virtual void applyCustomHotspotState() {}
	virtual void prepareCustomGameplayLoop() {}
	virtual void runCustomEntrySequence() {}
	virtual void advanceCustomGameplayLoop(uint32) {}
	virtual void drawCustomBackgroundComposite(Graphics::ManagedSurface &) {}
	virtual void drawCustomForegroundComposite(Graphics::ManagedSurface &) {}
	/** 0 not handled, 2 handled and the picture must be rebuilt, anything else handled. */
	virtual int dispatchCustomSceneAction(uint16) { return 0; }
	virtual uint16 defaultItemAction(uint8, uint8) const { return 1; }
	virtual void resumeAmbientAudio(bool force);
	virtual void stopAmbientSpeech() {}
	virtual void runExitSideEffectsAfterLoop() {}
	virtual bool prepareSpeech(uint8) { return true; }
	virtual void updateActor(uint32 elapsed, int pan, bool inventoryOpen);
	virtual int16 sceneViewportYOffset() const;
	virtual uint sceneResourceNumber() const { return (_room % 1000) / 10; }
	virtual uint sceneTextNumber() const;
	virtual bool loadWalkMap();
	virtual uint8 initialActorFacing() const { return 3; }
	virtual bool drawCustomComposite(Graphics::ManagedSurface &) { return false; }
	virtual bool shouldDrawActor() const { return true; }
	/** The camera keeps to the hero while he is drawn and no room animation shown in his place hides him. */
	virtual bool shouldFollowCamera() const {
		return shouldDrawActor() && !(roomAnimationShown() && _animationHidesHero);
	}
	virtual bool shouldUpdateActor() const { return true; }
	virtual bool shouldPlayGameplayClickPath() const { return true; }
	virtual int8 customizeSceneActionApproach(uint8, bool, uint8, int8 approach) const { return approach; }
	virtual void setCameraY(int) {}
	virtual float actorHeight() const { return 455.0f; }
	virtual float actorWalkScale() const { return actorHeight() / 455.0f; }
	/** Plans the walk to a clicked floor point; town rooms plan their own. */
	virtual void findWalkPath(Common::Point target) { findGameplayWalkPath(target); }
	/** Moves a floor click onto the room's own floor; false leaves it to the walk map. */
	virtual bool adjustCustomWalkTargetToFloorMask(Common::Point &) const { return false; }
	virtual bool canWalkDuringSpeech() const { return false; }
	/** The hero's other look (model 1 in the museum demo, the alternate chapter body in the full game). */
	virtual bool usesAlternateActor() const { return true; }
	/** Sets the depth thresholds the hero is drawn with. */
	virtual void setupActorDepth(DashwickActor::RenderParams &) const {}
	virtual const DashwickHotspot *hotspot(uint8 id) const;
	virtual const char *actionCaptionVariant(uint8, bool, uint8) const { return nullptr; }
	virtual bool isValidHotspot(uint8 id) const { return hotspot(id) != nullptr; }
	virtual Common::Point customizeSceneActionPosition(uint8, uint8, Common::Point p) const { return p; }
	virtual uint8 customizeSceneActionFacing(uint8, uint8 facing) const { return facing; }
	virtual Common::Point sceneActionLookPosition(uint8 id) const;

	// Services for room classes.
	bool enterRoom(uint16 room, Common::Point position, uint8 facing);
	void leaveRoom(uint16 room);
	void execute(uint16 action, bool immediate = false);
	void executeItemAction(uint16 action);
	void useItem(uint8 item, uint8 hotspot);
	void arrive();
	/**
	 * Queues the lines of text `text`, line `variant`: a static remark, or
	 * with `isStatic` false a cue of the room's stage. Colour 0 takes the
	 * speaker's colour.
	 */
	void say(uint16 text, uint8 variant, bool isStatic = true, uint8 speaker = 0, uint8 colour = 0);
	/** Queues the lines of `cue` from `store`. */
	void say(const SceneTextStore &store, const SceneSpeechCue &cue, bool isStatic, uint8 speaker, uint8 colour);
	/** A remark, the item's pickup, a second remark (255 or text 65535: none), all blocking. */
	void pickUp(uint8 item, uint16 text, uint8 followVariant, bool isStatic, uint8 leadVariant, uint16 pickupAnimation);
	/** Adds `item` once the lines queued before it are said. */
	void addInventoryItem(uint8 item);
	/** Starts the queued entry at the queue index. */
	void showLine();
	/** The current queued entry holds the room: no update, no walking, no clicks. */
	bool speechBlocking() const;
	/** Whether a line of somebody other than the hero is being said (not one waiting to start). */
	bool partnerSpeaking() const {
		return !_lineWaiting && _speech.shown() && _speechIndex < _speechQueue.size() &&
		       _speechQueue[_speechIndex].speaker != 0;
	}
	/**
	 * Walks the hero to `target`, straight when `scripted`, else through the
	 * room's path planning (the walk map's own with `reserved`), turns him to
	 * `facing` (255 none), stops him when `stop`, and arrives.
	 */
	void walkTo(Common::Point target, uint8 facing, bool scripted = false, bool reserved = false, bool stop = true);
	void findGameplayWalkPath(Common::Point target);
	void changeFloor(uint8 floor, Common::Point position);

	// The hero's head and idle body.
	/**
	 * In the full game turns the hero's head (`hold` quarter seconds, 65535
	 * until returnHeadToCenter()) and runs `action` when the turn ends;
	 * elsewhere runs the action at once.
	 */
	void beginHeadMovement(uint16 action, DashwickHeadMovement::Direction direction, uint16 hold);
	/** Ends a held head turn; `action` runs once the head is back. */
	void returnHeadToCenter(uint16 action);
	/** Whether a scripted head turn is under way (one held until told counts only while turning). */
	bool headMoving() const { return _headMovement.state() != DashwickHeadMovement::kIdle; }
	const DashwickHeadMovement &headMovement() const { return _headMovement; }
	const DashwickIdleHead &idleHead() const { return _idleHead; }
	const DashwickIdleBody &idleBody() const { return _idleBody; }
	uint16 headAction() const { return _headAction; }

	// Music.
	/** The room's music rotation, every frame. */
	void updateAmbientMusic();
	/** Rotates the outdoor music over cues 12 .. 12 + count - 1. */
	void updateOutdoorMusic(uint8 count);

	// Room animations, foregrounds and patches.
	/** A footstep an animation plays at one of its frames. */
	struct AnimationFootstep {
		uint8 frame;
		int16 x;
		uint8 volume;
	};
	static const uint kForegroundLayers = 5;

	void beginAnimation(uint16 action, uint frameCount, const uint8 *list, uint listLength, bool hidesHero,
	                    uint frameDuration);
	void beginRoomAnimation(uint16 action, uint chunk, uint frameCount, const uint8 *list, uint listLength,
	                        bool hidesHero, uint frameDuration);
	void beginRoomAnimationRange(uint16 action, uint chunk, uint frameCount, uint startFrame, uint endFrame,
	                             bool hidesHero, uint frameDuration);
	void holdRoomAnimation(uint16 action, uint chunk, uint frameCount, uint frame, bool hidesHero);
	void loopRoomAnimationDuringSpeech(uint16 action, uint chunk, uint frameCount, uint startFrame, uint endFrame,
	                                   bool hidesHero);
	/** Plays `count` (0: all) of the `frames` frames of the hero's action animation `animation`. */
	void beginActorAnimation(uint16 action, uint animation, uint frames, uint count, uint frameDuration);
	void setRoomAnimationOverlay(uint chunk, uint frameCount, const uint8 *list, uint listLength);
	/** An action that runs once nothing is said and the hero stands. */
	void deferAction(uint16 action);
	/** Runs the deferred action once nothing is said and the hero stands. */
	void runDeferredAction();
	/** Whether the slot holds an action without frames that waits to run. */
	bool actionDeferred() const { return _animationAction && _animationFrames.empty(); }
	/** Copies the queued exit into the exit request once nothing is said and the hero stands. */
	void takeQueuedExit();
	void copyQueuedExit();
	void queueExit(uint16 room, Common::Point position, uint8 facing);

	// The hospital's rules.
	bool inHospital() const;
	void resumeHospital();
	void updateHospital(uint32 elapsed);
	/** One step of the sequence of reply 54: the machine's sounds and an item it may give. */
	void updateHospitalInventory();
	/** Reply 54 becomes the machine's sequence; any other is left to the base. */
	bool sayHospitalInventory(const DashwickInventory::Reply &reply);
	/** Queues the exit to `room` as given, behind the door's sound on effect channel 0. */
	void leaveHospitalRoom(uint16 room, Common::Point position, uint8 facing);

	// The museum's rules.
	bool inMuseum() const { return _room >= 4000 && _room <= 4999; }
	void startMuseum();
	void resumeMuseum();
	void updateMuseum(uint32 elapsed);
	/** Runs the effect sequence of the slot's action; false when the action has none. */
	bool updateMuseumInventory();
	/** Says only the first line of a reply, or plays its picture or sequence; always handled. */
	bool sayMuseumInventory(const DashwickInventory::Reply &reply);
	/** Gives the lines queued from `first` on the pose text `text`, variant `variant` asks for. */
	void setMuseumInventorySpeechPoses(uint16 text, uint8 variant, uint first);
	void deferMuseumAction(uint16 action);
	/** Rebuilds the background and the maps; a failure is fatal. */
	void refreshMuseum();
	/** Leaves at once, even while a line is said. */
	void leaveMuseumRoom(uint16 room, Common::Point position, uint8 facing, bool exitSound);

	// The town's rules.
	bool inTown() const { return _gameType == kDashwickFullGame && _room >= 6000 && _room <= 6999; }
	void resumeTown();
	bool sayTownInventory(const DashwickInventory::Reply &reply);
	void walkTown(Common::Point target) { findGameplayWalkPath(target); }
	void deferTownAction(uint16 action) { deferAction(action); }
	void leaveTownRoom(uint16 room) { leaveRoom(room); }

	// The Hopi village's and the finale's rules.
	bool sayHopiInventory(const DashwickInventory::Reply &reply);
	bool sayFinaleInventory(const DashwickInventory::Reply &reply);
	/** Which of Gina's updates is due (0 none, 1..3). */
	uint8 pendingGinaUpdate() const;
	/** Restarts the outdoor ambience on effect channel 2 and, when needed, an outdoor music cue. */
	void resumeFinaleOutdoorAudio(bool force, uint16 cue, uint8 volume);
	/** The outdoor music rotation and, at `volume` (0 none), now and then a random outdoor sound. */
	void updateFinaleOutdoorAudio(uint8 volume);
	void resumeFinaleJailAudio(bool force);
	void updateFinaleJailAudio();

	// The desert's rules.
	bool inDesert() const;
	void startDesert();
	void resumeDesert();
	void updateDesert(uint32 elapsed);
	/** Marks desert spot `spot` (0..9) and, on the first visit, queues `lines` variants of stage text 0. */
	void visitDesertRoom(uint8 spot, uint8 lines);
	/** Queues the exit to `room`, silencing the room's ambient speech; 5030..5032 enter at a fixed point. */
	void leaveDesertRoom(uint16 room);
	void deferDesertAction(uint16 action) { deferAction(action); }
	/** The plan's remarks with item 23; `variant` of the second remark, 0 none. */
	void reviewDesertPlan(uint8 variant);

	void playAnimationFootsteps(uint frame, uint8 surface, const AnimationFootstep *table, uint count);
	void updateRoomAnimation();
	virtual void drawRoomAnimation(Graphics::ManagedSurface &view);
	/** The stage of an inventory sequence that runs in the slot. */
	uint8 inventoryStage() const { return _inventoryStage; }
	void drawAmbientAnimations(Graphics::ManagedSurface &view, const DashwickAnimation *animations, uint count);
	bool loadForeground(uint layer, uint chunk, bool withPixels);
	void drawForeground(Graphics::ManagedSurface &view, uint layer);
	bool applyPatch(uint chunk);
	bool rebuildBackground();
	/** Whether the slot's room animation is drawn this frame. */
	bool roomAnimationShown() const;
	uint16 animationAction() const { return _animationAction; }
	uint32 animationIndex() const { return _animationIndex; }
	bool animationRunsThroughSpeech = false;

	// Hooks of the animation slot.
	virtual void handleAnimationFrameHook() {}
	virtual void finishCustomAnimation(uint16) {}
	/** In the full game some actions turn the hero's head first; true when `action` now waits for the turn. */
	bool beginActionHeadMovement(uint16 action);
	virtual bool roomAnimationInForeground() const { return false; }
	// Films.
	/** Plays a film sequence over the room; at its end the room's music resumes or finishCustomFilm() runs. */
	void playFilm(const DashwickSequence::Command *commands, char filmLetter, bool keepEffects,
	              bool resumeAudioAfter);
	bool filmRunning() const { return _film && _film->running(); }
	DashwickSequence &film();
	virtual void finishCustomFilm() {}
	/** The museum's films, built for the data edition at hand. */
	enum MuseumFilm {
		kMuseumExterior = 0,
		kMuseumInterior = 1,
		kSusanWorking = 2,
		kSusanMishap = 3,
		kRubyPlaced = 4,
		kCrucifixImage = 5,
		kMuseumExteriorTalk = 6,
		kWillyTelephone = 7,
		kCrucifixScan = 8,
		kMuseumEnd = 9,
		kWillyDeath = 10
	};
	/** Builds and starts a museum film; a value above 10 plays a list that only ends. */
	void startMuseumFilm(uint film);
	uint8 museumFilm() const { return _museumFilm; }
	const Common::Array<DashwickSequence::Command> &filmCommands() const { return _filmCommands; }
	virtual bool updateCustomSequence() { return false; }

	// Conversations.
	static const uint kDialogueMenus = 22;
	static const uint kDialogueChoicesPerMenu = 8;
	void startConversation(uint8 conversation);
	void buildDialogueChoices();
	void finishConversation();
	void updateConversation();
	uint8 conversation() const { return _conversation; }
	DashwickDialogueChoice &dialogueTopic(uint menuIndex, uint choice) {
		assert(menuIndex < kDialogueMenus && choice < kDialogueChoicesPerMenu);
		return _dialogueTopics[menuIndex * kDialogueChoicesPerMenu + choice];
	}
	virtual bool handleCustomDialogueReply() { return false; }
	virtual void handleCustomDialogueChoice(uint8) {}
	virtual void runCustomDialogueIntro() {}
	virtual void finishCustomConversation() {}
	virtual uint16 dialogueCue(uint8, bool response) const {
		return response ? dialogueResponseCue() : dialoguePlayerCue();
	}
	virtual uint16 dialoguePlayerCue() const { return 80; }
	virtual uint16 dialogueResponseCue() const { return 90; }
	uint8 dialogueLevel() const { return _dialogueLevel; }
	uint8 dialogueMenu() const { return _dialogueMenu; }
	bool dialogueIntroPending = false;
	uint16 dialogueFollowUpAction = 0;

	/** The frame of the town, the Hopi village and the finale. */
	void updateGameplay(uint32 elapsed);
	void updateCamera();
	void updateMaps();

	/** True while the action of a skipped exit runs. */
	bool skippingExit() const { return _skippingExit; }
	uint16 room() const { return _room; }
	const DashwickRoom *record() const { return _record; }
	Common::Point heroPosition() const { return _position; }
	uint8 heroFacing() const { return _facing; }
	bool walking() const { return !_walk.done(); }
	const DashwickWalkPath &walkPath() const { return _walk; }
	int cameraY() const { return _cameraY; }
	bool chapterStarted() const { return _chapterStarted; }
	DashwickRoomStory &story() { return _story; }
	const DashwickRoomStory &story() const { return _story; }
	Common::RandomSource &random() { return _random; }
	const SceneTextStore &texts() const { return _texts; }
	const Common::Array<byte> &mask() const { return _mask; }
	const DashwickActor &actor() const { return _actor; }
	Common::Array<byte> &regionTable() { return _table; }

protected:
	DashwickAudio &_audio;
	DashwickInventory &_inventory;
	const DashwickStrings &_strings;
	DashwickGameType _gameType;
	Common::RandomSource _random;

	const DashwickRoom *_record = nullptr;
	uint16 _room = 0;
	ChunkArchive _archive;
	SceneTextStore _texts;
	Graphics::ManagedSurface _background;
	Graphics::ManagedSurface _screen;
	Common::Array<byte> _mask;
	Common::Array<byte> _baseTable;
	Common::Array<byte> _table;

	Common::Point _position;
	uint8 _facing = 3;
	DashwickActor _actor;
	DashwickWalkPath _walk;
	DashwickCamera _camera;
	Common::Array<byte> _zones;
	int _cameraX = 0;
	int _cameraY = 0;

	uint8 _clickedHotspot = 0;
	uint16 _clickedAction = 0;
	uint8 _clickItem = 0;
	uint8 _arrivalFacing = kNoFacing;
	Common::U32String _committedCaption;

	/** One entry of the speech queue: a line to say or an item to hand over. */
	struct SpeechLine {
		Common::U32String text;
		uint16 sample = 0;
		bool isStatic = false;
		uint8 speaker = 0;
		uint8 colour = 11;
		uint8 pose = 0;
		bool blocking = false;
		uint8 item = 0;
		bool showPickup = true;
		uint16 pickupAnimation = 0;
	};

	uint8 _speechColors[7];
	Common::Array<SpeechLine> _speechQueue;
	uint32 _speechIndex = 0;
	bool _lineWaiting = false;
	DashwickSpeech _speech;
	bool _inventoryPresentation = false;

	uint16 _queuedRoom = 0;
	Common::Point _queuedPosition;
	uint8 _queuedFacing = 3;
	bool _floor = true;
	bool _antialias = true;
	bool _fastScrolling = true;
	uint32 _now = 0;
	uint32 _lastUpdate = 0;
	bool _inventoryWasOpen = false;
	bool _chapterStarted = false;
	bool _escaped = false;
	bool _skippingExit = false;
	DashwickRoomStory _story;

	DashwickAnimation _roomAnimation;
	DashwickAnimation _overlayAnimation;
	Common::Array<uint8> _animationFrames;
	Common::Array<uint8> _overlayFrames;
	uint16 _animationAction = 0;
	uint32 _animationIndex = 0;
	uint32 _frameDuration = 80;
	uint32 _frameTime = 0;
	uint8 _inventoryStage = 0; ///< stage of an inventory sequence; its variant waits in _animationIndex
	bool _heroAnimation = false;
	bool _animationHidesHero = false;
	bool _animationShownDuringSpeech = false;
	bool _animationLoopsDuringSpeech = false;
	Common::Array<Common::Rect> _foreground[kForegroundLayers];

	/** The film player, made on first use. */
	virtual DashwickSequence *createFilmPlayer();
	DashwickSequence *_film = nullptr;
	bool _resumeAudioAfterFilm = false;
	uint8 _museumFilm = 0;
	Common::Array<DashwickSequence::Command> _filmCommands;
	SceneTextStore _museumFilmTexts;

	uint8 _conversation = 0;
	uint8 _dialogueLevel = 0;
	uint8 _dialogueMenu = 0;
	DashwickDialogueChoice _dialogueTopics[kDialogueMenus * kDialogueChoicesPerMenu] = {};
	Common::Array<uint8> _dialogueChoiceIds;
	bool _dialogueFinishing = false;

	DashwickIdleHead _idleHead;
	DashwickHeadMovement _headMovement;
	DashwickIdleBody _idleBody;
	uint16 _headAction = 0; ///< runs when the head movement ends
	uint32 _outdoorTimer = 0;
	uint8 _lastOutdoorEffect = 0;

private:
	/** Starts the idle head and idle body over from `now`. */
	void resetIdle(uint32 now);
	/** Builds the picture film of an inventory reply into _filmCommands and starts it. */
	void playBuiltInventoryFilm(uint16 image, const char *name, uint16 text, uint8 variant, char filmLetter);
	void endSpeechQueue();
	void finishRoomAnimation();
	bool loadHero();
	void showHeroFrame(bool idleHead);
	void drawHero();
	void queueSpeech(const SpeechLine &line);
	bool findItemAction(uint8 hotspot, uint8 item, uint16 &action, int8 &approach) const;
	/** The head turn of (room, action), if any: direction and hold. */
	bool actionHeadTurn(uint16 action, DashwickHeadMovement::Direction &direction, uint16 &hold) const;
	/** Plays the walk for `elapsed` ms; true when the hero moved. */
	bool advanceWalk(uint32 elapsed, int pan);
	DashwickWalkMap walkMap() const;
	void moveCamera(Common::Point camera);
};

} // namespace Velmora

#endif
