#ifndef TOVIK_TOVIK_H
#define TOVIK_TOVIK_H

#include "audio/mixer.h"
#include "common/array.h"
#include "common/error.h"
#include "common/file.h"
#include "common/random.h"
#include "common/serializer.h"
#include "common/str.h"
#include "engine/engine.h"
#include "graphics/managed_surface.h"
#include "graphics/surface.h"

#include "detection.h"
#include "gfx/font.h"
#include "game_types.h"

#include <initializer_list>

namespace Graphics {
class Screen;
} // namespace Graphics

namespace Tovik {

class MidiPlayer;
struct MazeRoom;

/** A hero remark that answers a room action: the action and the lines said. */
struct ActionRemark {
	int16 action;
	DialogueText text;
};
struct SaveData;

/** The swarm of part 69: the strip frames, the places (object states 99 and 100) and the cycles. */
struct FirefliesState {
	int frame = 71;
	int secondFrame = 0;
	int cycles = 0;
	uint8 place = 1;
	uint8 secondPlace = 0;
	int drawnFrame = 0;  // the swarm frame the last step drew
	int drawnSecond = 0; // the second-strip frame it drew, 0 none
};

/**
 * The tovik engine: the whole game state in one object. The story parts are
 * member functions of this class and read and write its members directly,
 * so the members keep the names the game's scripts use.
 */
class TovikEngine : public Engine {
public:
	typedef void (TovikEngine::*ActionHandler)(int);
	typedef void (TovikEngine::*RoomCallback)();
	typedef void (TovikEngine::*DialogueCallback)(int);

	TovikEngine(OSystem *system, const TovikGameDescription *desc);
	~TovikEngine() override;

	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;
	void syncSoundSettings() override;
	void pauseEngineIntern(bool pause) override;
	Common::Error loadGameStream(Common::SeekableReadStream *stream) override;
	Common::Error saveGameStream(Common::WriteStream *stream, bool isAutosave = false) override;
	bool canLoadGameStateCurrently(Common::U32String *msg = nullptr) override;
	bool canSaveGameStateCurrently(Common::U32String *msg = nullptr) override;

	/** Everything run() does before it hands over to the part dispatcher. */
	void startUp();
	/** Resets the game state to a new game. */
	void restart();

	// --- Table file and data files (resources/resource.cpp) ---
	void readTableFile();
	ResourceEntry *findData(int id);
	uint8 *loadData(int id, uint8 *buffer, int *size);
	/** loadData() into a buffer of `capacity` bytes; a larger resource is refused. */
	void loadDataInto(int id, uint8 *buffer, int capacity, int *size = nullptr);
	const char *getString(int id) const;

	// --- Frame timer, event pump and cursor (events.cpp) ---
	void waitForTimer(int ticks, bool updateScreen, uint32 deadline);
	uint32 ticksSince(uint32 startMillis) const;
	void handlePause();
	void showCursor();
	void hideCursor();
	void setCursor(int shape);
	void setKeymapperEnabled(bool enable);
	/** Turns one host event into the game's input flags (used by the pump). */
	void handleEvent(const Common::Event &event);

	// --- Part dispatcher, global actions and close-ups (parts/part_main.cpp) ---
	void partMain();
	void partMainSetExecuteAction(int slot, ActionHandler handler);
	void partMainUpdateObjectState(int objectNumber);
	void partMainExecuteAction(int action);
	void partMainMoveScreenUp(int rows);
	void partMainMeanwhile(int picture);
	void partMainLookAtNewspaper();
	void partMainLookAtPhoto();
	void partMainLookAtPapyrus(bool unroll);
	void partMargaret();
	void part95();
	void part79AnimateTovikHead(int frame);
	void part85AnimateTovikHead(int frame);
	/** The console's jump to a part code. */
	void debugChangePart(int code) { _currentPart = (int16)code; }
	/** The name of the part function that serves `code`, or null when no part owns it. */
	const char *partName(int code) const;

	// --- What the story parts share (parts/part_main.cpp) ---
	/** How a two-room scroll runs: its tables, the hero's start and the direction. */
	struct ScrollSpec {
		int walkLine;  // resource: the hero's row for each x from lineStart on, 0 = one row
		int occlusion; // resource: where the hero passes behind the room, 0 = none
		int startX;
		bool right;
		int steps;      // scroll steps of 8 pixels
		int walkSteps;  // the steps on which the hero walks; afterwards he rides along
		int stripWidth; // width of the neighbouring room's strip
		int lineStart;
		int heroLeft; // the hero frame's left column, relative to x before the scroll's shift
		int heroRise; // the frame's top row, above y
		bool restartTicks = true; // `_gameTicks` := 8 first; else the steps go on the room's own count
	};
	/** `_walkData`[0] := the hero at (x, y), full size. */
	void placeHero(int x, int y, int facing, int frame);
	/** placeHero(), drawn, and the walk indexes set for the room loop. */
	void showHero(int x, int y, int facing, int frame);
	/** A quit or a load happened: a running script must write nothing more. */
	bool sceneInterrupted() const;
	/** One frame of a scene: the room's updater and the frame wait; false once interrupted. */
	bool sceneFrame();
	/** One walk leg from where the hero stands; false once interrupted. */
	bool walkHero(int x1, int y1, int x2, int y2, bool force = false);
	/** walkHero() on a way out of the room: the hero stays in his last walking pose. */
	bool walkHeroOut(int x1, int y1, int x2, int y2);
	/** The hero enters at (x, y) and walks to (toX, toY); false once interrupted. */
	bool walkHeroIn(int x, int y, int facing, int toX, int toY);
	/** Pictures of w x h drawn one after another, each when (`_gameTicks` & tickMask) is 0. */
	bool playRectFrames(int firstOffset, int stride, int w, int h, int dstOffset, int count, int tickMask = 63);
	/** Frames first..last of an RLE bank decoded onto the screen at the same pace. */
	bool playBankFrames(int base, int table, int first, int last, int tickMask, int soundFrame = -1, int sound = 0);
	void loadAnimPair(int first, int second, int offset);
	/** On a walk tick: the next built step drawn, or the walk ended after the last one. */
	void stepScriptedWalk();
	/** Frame k of an RLE bank (see lookupBankFrame()) decoded onto the screen, transparent unless asked. */
	void drawBankFrame(int dataBase, int table, int k, bool transparent = true);
	/** drawBankFrame() into `dst`, the screen or a room-sized layer. */
	void drawBankFrameTo(uint8 *dst, int dataBase, int table, int k, bool transparent = true);
	/** The hero rises on the spot at (x, y) out of an opening below, in ten poses. */
	bool climbUp(int x, int y, int dyRows = 0);
	/**
	 * The hero sinks on the spot at (x, y) into an opening below, in ten poses;
	 * with `walkCycle` his walk frame starts at 1 and runs on with the poses.
	 */
	bool climbDown(int x, int y, int facing = 3, int poses = 10, bool walkCycle = false);
	/** A picture drawn to the screen, then a wait of `ticks`; false once interrupted. */
	bool showAndWait(int dstOffset, int srcOffset, int w, int h, int ticks, AnimBlend blend = kAnimBlendCopy);
	/** The hero says the lines and the scene waits for their end; false once interrupted. */
	bool sayAndWait(std::initializer_list<DialogueText> lines);
	void cycleRoomColors();
	/** The outdoor rooms' random ambient effect (CD editions). */
	void playOutdoorSound();
	/** The 28-step scroll between two rooms; (x, y) is the hero's combined position at its end. */
	bool runScroll(const ScrollSpec &spec, int &x, int &y);
	/** placeHero() with the hero drawn `clipWidth` wide, `height` high at width scale `scale`. */
	void placeHeroSized(int x, int y, int facing, int frame, int clipWidth, int height, int scale, int dyRows = 0);
	/** The area record under a room point (clamped to the room). */
	uint8 &roomAreaAt(int x, int y);
	/** buildWalkPathSimple() with the point (ax, ay) walkable meanwhile (or from now on). */
	void buildPathOver(int ax, int ay, int x1, int y1, int x2, int y2, bool keepArea = false);
	/** Runs the walk just built; false once interrupted. */
	bool runBuiltWalk();
	/** waitForTimer(ticks); false once interrupted. */
	bool wait(int ticks);
	/** The background kept under a shown text takes the room's present pixels. */
	void refreshTextBackground();
	/** A w x h frame drawn into the room and onto the screen, where a shown text stays on top. */
	void drawFrameUnderText(int x, int y, int srcOffset, int w, int h);
	/** cutsceneSay() or cutsceneSayWithCallback() of the lines. */
	void cutsceneLines(int x, int y, int r, int g, int b, std::initializer_list<DialogueText> lines,
	                   DialogueCallback callback = nullptr);

	// --- The intro, the logo, the Margaret scenes and the later rooms ---
	// (parts/part_90.cpp, part_85.cpp, part_margaret.cpp, part_32.cpp .. part_37.cpp,
	// part_50.cpp, part_maze.cpp)
	void part90();
	void part90FadePalette(bool fadeIn);
	bool part90Hold(uint16 duration, int skipMode, bool allowMenu);
	void part85();
	void part85UpdateBackground();
	void part85UpdatePhilipLauraDialogue(int action);
	void part85PlayAnimationFrame(int frameBase, int tableOffset, int firstFrame, int lastFrame, int period);
	void part85ScrollRight();
	void part85DisplayLogo();
	void partMargaretUpdateDialogue(int action);
	void part32();
	void part32ExecuteAction(int action);
	void part32UseControls();
	void part32Controls();
	/** The entry loop of field `field` (12 declination, 13 ascension); switching fields stays in this loop. */
	void part32SelectField(int field);
	void part32SelectDeclination() { part32SelectField(12); }
	void part32SelectAscension() { part32SelectField(13); }
	void part32EnterCoordinates();
	int part32AnimateDeclination();
	int part32AnimateAscension();
	void part32Scene();
	void part32SceneTowerConversation();
	void part32SceneGirl();
	void part32UpdateSpeakerADialogue(int action);
	void part32UpdateSpeakerBDialogue(int action);
	void part32EnterField(int field);
	/** A digit or the delete key typed into a field; false when the digit is refused. */
	bool part32TypeKey(int field, int key);
	void part32EndPanelPass();
	void part32ClickSound();
	void part32LeavePanel();
	void part32DrawSceneFrame(int k);
	void part33();
	void part33ExecuteAction(int action);
	void part33ApplyObjectState();
	void part33UpdateBackground();
	void part33WalkIn();
	void part33Leave();
	void part33HarrisonWalksOut();
	void part33TakeAstronomyBooks();
	void part33TalkToHarrison();
	void part33HarrisonDialogue();
	bool part33HarrisonSays(std::initializer_list<DialogueText> lines);
	bool part33ShowHand(int k, int ticks);
	void part33ShowPhotoToHarrison();
	void part33GiveNoteToHarrison();
	void part33DrawHarrisonHeadFrame(int frame);
	void part33UpdateHarrisonHeadDialogue(int action);
	void part33UpdateHarrisonHeadDialogueWithStanding(int action);
	void part33UpdateHarrisonBodyDialogue(int action);
	void part34();
	void part34ExecuteAction(int action);
	void part34ApplyObjectState();
	void part34UpdateBackground();
	void part34TakeResin();
	void part34ScrollRight();
	void part34ReloadRoom();
	void part34LoadLaura();
	void part34OldLadyConversation();
	void part34GiveLizardToOldLady();
	void part34LauraConversation();
	void part34SetDialogueValues(const int32 *values);
	/** Reply `reply` of the loaded conversation into text 250 + `slot`. */
	void part34ReplyText(int reply, int slot);
	/** Frames of the old lady (or of Laura) drawn one after another, each followed by `ticks`. */
	bool part34Frames(bool laura, std::initializer_list<int> frames, int ticks);
	bool part34FrameRange(bool laura, int first, int last, int ticks);
	/** The old lady's or Laura's lines; the first one `firstY` high, the others at their row. */
	bool part34Speaker(bool laura, int firstY, std::initializer_list<DialogueText> lines);
	/** The hero's lines: at (x, y), or above his head when x is negative. */
	bool part34Hero(int x, int y, std::initializer_list<DialogueText> lines);
	void part34And35PlayAmbientSound();
	void part34UpdateLadyDialogue(int action);
	void part34UpdateLauraDialogue(int action);
	void part34And35UpdateAmbientSound();
	void part34And35DrawOldLadyFrame(uint8 *dst, int frame);
	void part34And35PickUpAnimation(int screenOffset, int animBase);
	void part35();
	void part35ExecuteAction(int action);
	void part35ApplyObjectState();
	void part35ScrollLeft();
	void part36();
	void part36ExecuteAction(int action);
	void part36ApplyObjectState();
	void part36TakePen();
	void part37();
	void part37ExecuteAction(int action);
	void part50();
	void part50ExecuteAction(int action);
	void part50UpdateBackground();
	void partMaze();
	const MazeRoom *partMazeGetRoom(int part) const;
	void partMazeExecuteAction(int action);
	void partMazeUpdateBackground();
	void partMazeFlicker();
	void partMazeMaybeUpdateFlicker();
	void partMazeDrawFlameFrame(int x, int y, int frame);
	void partMazeEnterFromStairs(int x);
	void partMazeExitThroughStairs(int x);
	/** Moves `_mazeNode` through exit `direction` (0 north .. 3 west) and sets the code of the room entered. */
	void partMazeMove(int direction);
	/** The hero's remark for `action` from a room's table; false when the table has none. */
	bool sayActionRemark(const ActionRemark *table, int count, int action);
	/**
	 * The hero, placed on walk entry 0, walks to (toX, toY) along the floor or
	 * straight; `area` is made walkable with `areaValue` while the path is built, and 0 afterwards.
	 */
	void walkPlacedHero(int toX, int toY, bool straight, uint8 *area = nullptr, uint8 areaValue = 1,
	                    RoomCallback callback = nullptr, int lastFacing = -1);
	/** The room entry of the two small rooms of parts 36 and 37: the hero walks in from an edge. */
	void walkInFromEdge(int x, int y, int facing, int clipStart, int clipWidth, int toX, int toY);

	// --- Boris, the fireflies, the map, the lightning and the flower (parts/part_68.cpp .. part_72.cpp) ---
	void part68();
	void part68ExecuteAction(int action);
	void part68ApplyObjectState(int which);
	void part68UpdateBackground();
	void part68UpdateBackgroundTalk();
	/** The ambient frames and sounds; with Boris's idle frames unless he talks. */
	void part68Ambient(bool idleBoris);
	void part68TakeVase();
	void part68GiveRecordsToBoris();
	void part68SayBorisReplies(int action);
	/** Boris says `count` replies of the loaded conversation with their speech ids. */
	void part68SayBorisReplies(const int *replies, const int *speech, int count);
	/** Boris says the room's lines; false once interrupted. */
	bool part68BorisSays(std::initializer_list<DialogueText> lines);
	/** Boris's frame around his answers and a short wait; false once interrupted. */
	bool part68BorisPause();
	void part68DrawBoris(int frame);
	void part68Conversation();
	/** After a talk: Boris, about to leave, is taken out of the room. */
	void part68BorisLeaves();
	void part69();
	void part69ExecuteAction(int action);
	void part69UpdateBackground();
	void part69AnimateFireflies();
	void part69UseVaseWithFireflies();
	void part69CaughtPatches();
	void part69DrawBank(int base, int table, int frame);
	/** One frame of the swarm's flight and the frame wait; false once interrupted. */
	bool part69FireflyFrame();
	/** The hero lowers the vase; false once interrupted. */
	bool part69LowerVase();
	void part70();
	void part70ExecuteAction(int action);
	void part70UpdateBackground();
	void part71();
	void part71ExecuteAction(int action);
	void part71ApplyObjectState();
	void part71NameObject();
	void part71Look();
	void part71TakeObject();
	void part71Lightning();
	void part71UpdateBackground();
	void part72();
	void part72ExecuteAction(int action);
	void part72ApplyObjectState();
	void part72TakeFlower();
	void part72UpdateBlinkingEyes();
	void part72UpdateBackground();

	// --- The scenes of parts 73 to 75 and 80 (parts/part_73.cpp .. part_75.cpp, part_80.cpp) ---
	void part73Cutscene();
	void part73UpdateDialogue(int action);
	void part74ShipCutscene();
	void part74CycleColors();
	void part74DrawHead(int frame);
	/** A ship speaker's talking head, resting on frame `rest`. */
	void part74Head(int rest, int action);
	void part74UpdateCaptainADialogue(int action);
	void part74UpdateCaptainBDialogue(int action);
	void part74UpdateSailorDialogue(int action);
	void part75();
	/** The lines and frames of the Philip scene; returns early once interrupted. */
	void part75Play();
	void part75StartLine(int text);
	void part75Frame(int n);
	bool part75FrameAndWait(int n, int ticks);
	void part75UpdatePhilipDialogue(int action);
	void part80();
	void part80DrawHead(int frame);
	void part80UpdateLauraDialogue(int action);
	void part80UpdateFriendDialogue(int action);

	// --- The parachute, the monkey cage and the professor (parts/part_76.cpp .. part_78.cpp) ---
	void part76();
	void part76Entry();
	void part76ExecuteAction(int action);
	void part76ApplyObjectState();
	void part76OpenDoor();
	void part76TakeParachute();
	void part76UseParachute();
	/** Frames of a bank of the room drawn opaque, each followed by `ticks` (0 none); false once interrupted. */
	bool part76BankFrames(int bank, int table, std::initializer_list<int> frames, int ticks);
	/** The hero's lines, waited for with his head; false once interrupted. */
	bool part76Says(std::initializer_list<DialogueText> lines);
	void part77();
	void part77EnterFromCollege();
	void part77ExecuteAction(int action);
	void part77MonkeyCageCutscene();
	void part77UpdateDialogue(int action);
	/** Cage frames first..last, each followed by `ticks`; false once interrupted. */
	bool part77Frames(int first, int last, int ticks);
	void part78();
	/** The professor's walk and the talk; returns early once interrupted. */
	void part78Play();
	bool part78Says(int speaker, std::initializer_list<DialogueText> lines);
	void part78SayStart(int speaker, const Common::Array<DialogueText> &texts);
	void part78WaitForLines(int speaker);
	void part78ProfessorWarnings(int n);
	void part78Professor(int n);
	void part78Background(int n);
	void part78Hero(int n);
	void part78Philip(int n);
	/** Frame n of a bank whose frame table lies in the animation data at `table`. */
	void part78DrawFrom(const uint8 *bank, int bankSize, int table, int shift, int n);
	void part78UpdateProfessorDialogueLeft(int action);
	void part78UpdateProfessorDialogueFromDesk(int action);
	void part78UpdateProfessorDialogueToTovik(int action);
	void part78UpdateTovikDialogueLeft(int action);
	void part78UpdateTovikDialogueRight(int action);
	void part78UpdatePhilipDialogue(int action);

	// --- Laura in the water and the beach (parts/part_79.cpp) ---
	void part79();
	void part79LauraInWater();
	/** The scroll to the beach; false once interrupted. */
	bool part79Scroll();
	void part79UpdateLauraInWaterDialogue(int action);
	void part79UpdateReflection();
	void part79DrawReflection(int k);
	void part79SceneFrame(int n);
	void part79DecodeTexts(int id);
	bool part79LauraSays(const DialogueText *lines, int count);
	/** The 63-step fade of palette entries first..last toward or from `_targetPalette`. */
	void part79FadeColors(int first, int last, bool fadeIn);
	void part79BeachScene();
	bool part79BeachFirstHalf();
	bool part79BeachSecondHalf();
	/** Frame k of beach bank 0-6 (A-G) drawn opaque. */
	void part79BeachFrame(int bank, int k);
	bool part79BeachFrames(int bank, int first, int last, int ticks);
	bool part79BeachLines(int x, int y, int waitX, int r, int g, int b, DialogueCallback head,
	                      std::initializer_list<DialogueText> lines);
	bool part79Speaker(int x, int y, int rest, int talk, std::initializer_list<DialogueText> lines, int startX = 0);
	bool part79Laura(std::initializer_list<DialogueText> lines);
	bool part79Philip(std::initializer_list<DialogueText> lines);
	bool part79Hero(std::initializer_list<DialogueText> lines);
	void part79MoveHero(int x, int y, int facing = 0);
	bool part79Waits(int count);
	void part79DrawWord(bool second);
	void part79UpdateLauraDialogue(int action);
	void part79UpdateSpeakerDialogue(int action);
	void part79UpdatePhilipDialogue(int action);
	void part79AnimatePhilipShaking();

	// --- The lighthouse and its keeper (parts/part_81.cpp) ---
	void part81();
	void part81SetUpRoom();
	void part81LoadRoom();
	void part81ExecuteAction(int action);
	void part81ApplyObjectState(int object);
	void part81UpdateBackground();
	void part81UpdateLighthouseKeeperDialogue(int action);
	void part81DrawKeeper(int n);
	bool part81KeeperSays(std::initializer_list<DialogueText> lines);
	bool part81HeroSays(std::initializer_list<DialogueText> lines);
	/** The keeper takes an item (two frames) and the hero remarks on it; false once interrupted. */
	bool part81KeeperTakes();
	bool part81ScreenFrames(int spot, int w, int h, std::initializer_list<int> offsets, int ticks);
	void part81Talk();
	void part81HandleDialogue();
	void part81RejectItem();
	void part81GiveLampToLighthouseKeeper();
	/** The climb, the lamp's message with the ship scene and the descent; false once interrupted. */
	bool part81LighthouseSendMessage();
	void part81ScrollIn();
	bool part81TransitionScrollUp();
	bool part81TransitionScrollDown();
	/** The view built in the save layer shown on the screen, then a wait of `ticks` (0 none). */
	void part81ShowView(int ticks);
	void part81TowerRows(int firstRow, int dstRow, int rows);
	void part81FootRows(int firstRow, int dstRow, int rows);

	// --- The end credits and the closing pictures (parts/part_credits.cpp, part_95.cpp) ---
	void partCredits();
	void partCreditsDrawText(int x, int y, uint8 colour, bool box, const char *text);
	/** The lines of the page's block for the edition and the pass. */
	void partCreditsText(int code);
	void part95DrawLine(int line);

	// --- Story parts (parts/part_N.cpp) ---
	void part0();
	void part0ExecuteAction(int action);
	void part0ApplyObjectState(int n);
	void part0EnterFromBelow();
	void part0WalkInFromCloset();
	bool part0OpenClosetDoor();
	/** animateLitAnimFrames() to (x, y); false once interrupted. */
	bool part0Animate(int base, int first, int last, int frameSize, int w, int h, int x, int y, int delay,
	                  int soundFrame, int sound);
	void part1();
	void part1ExecuteAction(int action);
	void part1CloseWindow();
	void part1PigeonsCutscene();
	void part1ShakeRoom();
	void part1DrawPigeon();
	void part2();
	void part2ExecuteAction(int action);
	void part2ApplyObjectState(int n);
	void part2Enter();
	bool part2AfterTheBlast();
	void part2DrawSpark();
	void part2UpdateFuse();
	bool part2WalkWhileFuseBurns(int x1, int y1, int x2, int y2);
	void part2LightUpDynamite();
	void part2SearchTrunk();
	void part2SearchTrunkFor();
	void part2NothingFound();
	bool part2WorkOnWall(int bank, int frameSize, int w, int h, int y, int sound);
	void part4();
	void part4ExecuteAction(int action);
	void part5();
	void part5ExecuteAction(int action);
	void part5UpdateBackground();
	void part5TakePaper();
	void part5ScrollRight();
	void part5RemovePaper();
	void part5And6DrawPaperFrame(int n);
	void part5And6SavePhotographerBackground();
	void part5And6DrawPhotographer();
	void part5And6DrawTripod(bool toScreen);
	void part5And6DrawCamera(int n);
	void part6();
	void part6ExecuteAction(int action);
	void part6UpdateBackground();
	void part6UpdatePhotographerDialogue(int mode);
	void part6ApplyObjectState(int n);
	void part6PhotographerDialogue();
	void part6TalkToPhotographer();
	void part6TakeCamera();
	void part6GiveRocketToPhotographer();
	void part6ScrollLeft();
	void part7();
	void part7ExecuteAction(int action);
	void part7DrawDoorState(int n);
	void part7EnterFromOutside();
	void part7CloseHallFloor();
	void part7MoveDoor(int door, bool open);
	void part8();
	void part8ExecuteAction(int action);
	void part8LoadRoom();
	void part8ApplyObjectState(int n);
	void part8DeanDialogue();
	void part8UpdateDeanDialogue(int mode);
	void part8Leave();
	void part8DrawDoor(bool open);
	void part8TakeNewspaper();
	void part8TakeBook();
	void part8TalkToDean();
	void part8GiveBottleToDean();
	bool part8DeanDrinksBottle();
	bool part8DeanPassesOut();
	void part8RemoveDeanLine();
	void part8DeanCallsSecretary();
	void part8DrawSecretaryTalkingFrame(int n);
	void part8UpdateSecretaryDialogue(int mode);
	void part9();
	void part9ExecuteAction(int action);
	void part9ApplyObjectState(int n);
	void part9SecretaryAnswers();
	void part9UpdateBackground();
	void part9UpdateSecretaryDialogue(int mode);
	void part9SecretaryDialogue();
	void part9SecretarySearchesFile();
	void part10();
	void part10ExecuteAction(int action);
	void part10And11DrawObjectState(int n);
	void part10And11LoadGarden();
	void part10CloseWayUp(uint8 value);
	void part10ScrollLeft();
	void part11();
	void part11ExecuteAction(int action);
	void part11RefreshObjects(int n);
	bool part11PlayFrames(const int *frames, int count, int w, int h, int x, int y, int ticks);
	void part11ScrollRight();
	void part12();
	void part12ExecuteAction(int action);
	void part12UpdateBackground();
	void part12UpdatePriestDialogue(int n);
	void part12DrawFrame(int bank, int k);
	void part12PatchDoor();
	bool part12WalkWithFigure(int bank, int limit);
	void part12BuildLeg(int x1, int y1, int x2, int y2);
	uint8 &part12AreaAt(int x, int y);
	void part12GoToPath();
	void part12EnterChurch();
	void part12EnterFromPath();
	void part12EnterFromChurch();
	void part12DoorFrame(int k, bool intoRoom);
	void part12TryEnterChurch(bool resumed);
	void part12UseResinWithStone();
	void part12ExorcismCutscene();
	void part13();
	void part13ExecuteAction(int action);
	int part13NextWalkFrame(int facing);
	bool part13Pose(int x, int y, int facing, int frame, bool platform, int height, int dyRows, int ticks);
	bool part13Steps(bool up);
	void part13GoToPlatform();
	void part14();
	void part14ExecuteAction(int action);
	void part14LoadRoom();
	void part14RefreshPassage();
	void part14ShadeHero(bool shade);
	uint8 &part14AreaAt(int x, int y);
	bool part14Climb(int x, int y, int facing);
	bool part14Walk(int x1, int y1, int x2, int y2, bool standStill);
	void part14EnterFromChurch();
	void part14EnterFromChurchBell();
	void part14EnterFromMaze();
	void part14GoToChurchBell();
	void part14EnterMaze();
	void part14FlickerCandles();
	void part14UpdateCandleFlicker();
	bool part14BrotherReveal(int first, int last);
	bool part14BrotherSays(std::initializer_list<DialogueText> lines);
	void part14UseMatchesOnCandles();
	void part14CandleScene();
	void part14PuzzleSentence(int choice, int color);
	void part14ShowPuzzle();
	bool part14RaisePiece(int v);
	void part14LookAtPuzzle();
	void part9OpenCloset(bool open);
	void part9OpenFileCabinet();

	// --- Story parts 15 to 30 (parts/part_15.cpp .. parts/part_30.cpp) ---
	/** A scripted entry of a corridor room: start, clip columns, target, and the area opened at the start. */
	struct CollegeEntry {
		int x, y, facing;
		uint8 clipStart;
		uint16 clipWidth;
		int toX, toY;
		bool routed;
		uint8 kind; // 0: no area is opened
	};
	/** How a corridor room is built and run. */
	struct CollegeRoom {
		bool music; // the CD rooms' music cue 2
		uint8 light;
		int palette, image, areas, mask, texts;
		const int *anims;
		int actionTable;
		const RoomDataOffsets *offsets;
		int walkLeft, walkRight;
		ActionHandler handler;
		RoomCallback updater;
		void (TovikEngine::*applyObjectState)(int);
		bool copyFirst; // the room is on the screen before a load is restored
		int firstCode, lastCode;
		RoomCallback entry; // the entry walk for the present code
		RoomCallback prepare = nullptr; // before the fade-in of a fresh entry
		bool panelColors = false;       // the panels' colours set before a load is restored
		RoomCallback afterEnter = nullptr; // once the loop is entered (a conversation saved in progress)
	};
	/** Runs the walk just built from its first entry; false once interrupted. */
	typedef bool (TovikEngine::*CollegeWalkRunner)();
	void runCollegeRoom(const CollegeRoom &room);
	/** An action answered by the hero's line or two lines (second.num 0: none). */
	struct HeroLine {
		int action;
		DialogueText first, second;
	};
	/** tovikSay() of the action's lines; false when the table has no row for it. */
	bool sayListedLine(std::initializer_list<HeroLine> table, int action);
	void part20Floppy();
	void part20FloppyEnter();
	void part20FloppyExecuteAction(int action);
	void part21();
	void part21Floppy();
	void part21Prepare();
	void part21Enter();
	void part21FloppyEnter();
	void part21ResumeConversation();
	void part21FloppyResumeConversation();
	void part21ExecuteAction(int action);
	void part21FloppyExecuteAction(int action);
	/** The actions of both editions; false for a code the room does not know. */
	bool part21Action(int action, bool floppy);
	void part21ApplyObjectState(int mode);
	void part21FloppyApplyObjectState(int mode);
	/** The door (mode 1), Margaret (mode 2) or both (255) as the object states say. */
	void part21Refresh(bool floppy, int mode);
	void part21UpdateBackground();
	void part21FloppyUpdateBackground();
	void part21StripStep(bool floppy);
	/** Margaret's idle frames, on the frames of tick 56 while she is in the room. */
	void part21IdleStep(bool floppy);
	void part21DrawMargaret(int frame);
	void part21DrawIdle(bool floppy, int frame);
	void part21DrawStrip(bool floppy, int frame);
	void part21UpdateMargaretNoteDialogue(int action);
	void part21UpdateMargaretCompositedDialogue(int action);
	void part21UpdateMargaretBackgroundDialogue(int action);
	void part21FloppyUpdateMargaretDialogue(int action);
	void part21FloppyUpdateMargaretNoteDialogue(int action);
	bool part21RunWalk();
	void part21WaitForTovikWalkWithAnimation();
	void part21GoThroughDoor(bool floppy);
	/** An exit at the left or right edge, with the note scene when it is due. */
	void part21Leave(bool floppy, bool left);
	void part21TalkToMargaret();
	void part21FloppyTalkToMargaret();
	void part21Talk(bool floppy);
	void part21Conversation(bool floppy);
	void part21UseNoteWithSandwiches();
	void part21FloppyUseNoteWithSandwiches();
	void part21NoteIntoSandwiches(bool floppy);
	void part21MargaretTakesNote();
	void part21FloppyMargaretTakesNote();
	/** Margaret finds the note; false once interrupted. */
	bool part21NoteScene(bool floppy);
	void part21OpenPhysicsDoor();
	void part21ClosePhysicsDoor();
	void part22();
	void part22ExecuteAction(int action);
	void part22Enter();
	void part22Leave();
	void part22LookAtBell();
	/** The view of scroll step s (0-16): room rows above the scroll picture. */
	void part22ScrollView(int s);
	/** Scroll steps from `first` to `last`, one on every second frame; false once interrupted. */
	bool part22Scroll(int first, int last);
	/** The hero on the ladder at step k (0-9), `frame`, then 15 ticks; false once interrupted. */
	bool part22ClimbStep(int k, int facing, int frame);
	void part23();
	void part23Enter();
	void part23ExecuteAction(int action);
	void part23ApplyObjectState(int object);
	void part23UpdateBackground();
	void part23DrawLucasFrame(int frame);
	void part23Floppy();
	void part23FloppyEnter();
	void part23FloppyExecuteAction(int action);
	void part23FloppyApplyObjectState(int object);
	void part24();
	void part24Enter();
	void part24ExecuteAction(int action);
	void part24ApplyObjectState(int object);
	void part24UpdateBackground();
	void part24DrawSharonTalkingFrame(int frame);
	void part24DrawMichaelTalkingFrame(int frame);
	void part24Floppy();
	void part24FloppyEnter();
	void part24FloppyExecuteAction(int action);
	void part24FloppyApplyObjectState(int object);
	void part25();
	void part25Enter();
	void part25ExecuteAction(int action);
	void part25ApplyObjectState(int object);
	void part25Floppy();
	void part25FloppyEnter();
	void part25FloppyExecuteAction(int action);
	void part25FloppyApplyObjectState(int object);
	void part26();
	void part26Prepare();
	void part26Enter();
	void part26EnterFromLaboratory();
	void part26ExecuteAction(int action);
	void part26ApplyObjectState(int object);
	void part26UpdateBackground();
	void part26DrawMissSullivanFrame(int frame);
	void part26Floppy();
	void part26FloppyEnter();
	void part26FloppyEnterFromLaboratory();
	void part26FloppyExecuteAction(int action);
	void part26FloppyApplyObjectState(int object);
	void part27();
	void part27Enter();
	void part27ExecuteAction(int action);
	void part27ApplyObjectState(int object);
	void part27OpenPhilipLocker();
	void part27OpenLocker();
	void part27UseFlaskOnLocker();
	void part27Floppy();
	void part27FloppyEnter();
	void part27FloppyExecuteAction(int action);
	void part27FloppyApplyObjectState(int object);
	void part27FloppyOpenPhilipLocker();
	void part27FloppyTakeBottle();
	void part27FloppyUseFlaskOnLocker();
	/** The locker picture, its verb and the lockers' area records; `first`/`second` the records. */
	void part27RefreshLockers(int object, int door, int first, int second);
	/** Actions shared by both editions' lockers; false when `action` is not one of them. */
	bool part27SharedAction(int action, int door, bool floppy);
	void part28();
	void part28ExecuteAction(int action);
	void part28UpdateBackground();
	void part28UpdateCarolineDialogue(int action);
	void part28TalkToCaroline();
	void part28TakeFolder();
	void part28EnterAndCheckGrades();
	void part28ApplyObjectState();
	void part28Floppy();
	void part28FloppyExecuteAction(int action);
	void part28FloppyUpdateBackground();
	void part28FloppyUpdateCarolineDialogue(int action);
	void part28FloppyTalkToCaroline();
	void part28FloppyEnterAndCheckGrades();
	void part28FloppyApplyObjectState();
	/** The room of both editions: build, entry, loop and leave. */
	void part28Run(bool floppy);
	/** Caroline's conversation at her place, with her talking head. */
	void part28Conversation(bool floppy);
	void part28DrawCaroline(int block, bool floppy);
	void part30();
	void part30Floppy();
	void part30Run(bool floppy);
	void part30ExecuteAction(int action);
	void part30FloppyExecuteAction(int action);
	void part30SharedAction(int action, bool floppy);
	void part30LauraCutscene();
	void part30FloppyLauraCutscene();
	void part30UpdateLauraDialogue(int action);
	void part30FloppyUpdateLauraDialogue(int action);
	void part30GoDownstairs();
	void part30FloppyGoDownstairs();
	void part30FloppyGoUpstairs();
	void part30WalkInFromUpstairs();
	void part30FloppyWalkInFromUpstairs();
	void part30WalkInFromOutside();
	void part30FloppyWalkInFromOutside();
	/** Ten draws on the stairs at (x, y): down (shrinking) or up (growing); false once interrupted. */
	bool part30Stairs(int x, int y, int facing, int dyRows, bool down);
	void part30DrawLaura(int n, bool transparent = true);
	/** The scene behind Laura's conversation drawn again: her last opening frame, then the opening. */
	void part30RebuildScene();
	/** Laura's frames first..last, each followed by `ticks`; false once interrupted. */
	bool part30LauraFrames(int first, int last, int ticks);
	/** Back from the laboratory at the photo's stage: the hero's remarks and the panels redrawn. */
	void part26AfterLaboratory(std::initializer_list<DialogueText> lines, bool sound, int door);
	// --- Part 31, the upper corridor (parts/part_31.cpp) ---
	void part31();
	void part31Floppy();
	void part31Prepare();
	void part31FloppyPrepare();
	void part31Enter();
	void part31FloppyEnter();
	void part31ApplyObjectState(int object);
	void part31FloppyApplyObjectState(int object);
	/** The laboratory door as object state 73 says: its open picture and its default verb. */
	void part31ApplyDoor(bool floppy);
	void part31ExecuteAction(int action);
	void part31FloppyExecuteAction(int action);
	void part31Action(int action, bool floppy);
	void part31DrawDoorFrame(bool floppy, int block);
	/** The hero working the door, each of the two frames `times` times; false once interrupted. */
	bool part31WorkDoor(bool floppy, int times);
	void part31TryLockedDoor(bool floppy);
	void part31UseKeysWithDoor();
	void part31FloppyUseKeysWithDoor();
	void part31OpenLabDoor(bool floppy);
	/** Walks the built path from its first entry; false once interrupted. */
	bool part31Walk();
	void part31EnterAstronomyLab();
	void part31FloppyEnterAstronomyLab();
	void part31EnterFromAstronomyLab();
	void part31Descend(bool floppy);
	void part31GoDownstairs();
	void part31FloppyGoDownstairs();
	void part31Ascend(bool floppy);
	void part31EnterFromDownstairs();
	void part31FloppyEnterFromDownstairs();
	void part31DrawJohnnyFrame(int frame);
	void part31UpdateBackground();
	// The college corridor rooms' doors (parts/college_doors.cpp); `id` is a CollegeDoorId.
	void collegeApplyDoor(int id);
	bool collegeDoorSequence(int id, bool open);
	/** False when the door was open already (the hero's remark) or the sequence was interrupted. */
	bool collegeOpenDoor(int id);
	bool collegeCloseDoor(int id);
	/** The walk from the door's start into the open door, built from where the hero stands. */
	void collegeBuildDoorWalk(int id);
	void collegeWalkThroughDoor(int id);
	bool collegeEntryWalk(const CollegeEntry &entry, CollegeWalkRunner run = &TovikEngine::runBuiltWalk);
	void collegeCloseBehind(int id, const DialogueText &remark);
	/** A background figure's frame: under the hero and the texts, kept in the room. */
	void collegeDrawFigure(int x, int y, int block, int w, int h, bool refreshText);
	void part15();
	void part15ExecuteAction(int action);
	void part15UpdateBackground();
	void part15AnimateTobiasIdle();
	void part15StepCuckooClock();
	void part15DrawCuckooFrame(int frame);
	void part15WaitForCuckooClock();
	void part15UpdateTobiasDialogue(int action);
	void part15GiveProjectToTobias();
	void part15GiveMoneyToTobias();
	void part15HandOver(bool project);
	void part15Floppy();
	void part15FloppyExecuteAction(int action);
	void part15FloppyUpdateBackground();
	void part15FloppyLeaveToStreet();
	void part15FloppyGiveProjectToTobias();
	void part15FloppyGiveMoneyToTobias();
	void part15FloppyHandOver(bool project);
	bool part15FloppyStairs(int x, int y, int facing, int firstFrame, const uint8 *heights, int count);
	void part15FloppyDrawFigure(int frame);
	void part16();
	void part16LoadRoomPictures();
	void part16ExecuteAction(int action);
	void part16TakeFlask();
	void part16DrawFrames(int first, int last, int ticks);
	void part16PhotoCutscene();
	void part16PlayPhotoCutscene();
	void part16DisplayPhoto();
	void part16UpdateMargaretHarrisonDialogue(int action);
	void part16UpdateMargaretDialogue(int action);
	void part17();
	void part17ExecuteAction(int action);
	void part17ApplyObjectState(int which);
	void part17UpdateBackground();
	void part17TalkToPhilipAndJimmy();
	void part17PhilipDialogue();
	void part17PhilipDialogueAndTail();
	void part17SwapFolders();
	void part17PhilipToJimmyAnimFrame(int frame);
	void part17PhilipToTovik(int frame);
	void part17DrawPhilipHead(int srcOffset, uint8 keepA, uint8 keepB);
	void part17DrawJimmyHead(int frame);
	void part17UpdatePhilipDialogue(int action);
	void part17UpdateJimmyDialogue(int action);
	/** The walks along the path; `noCallback` runs them without part 17's background. */
	void part17WalkIn(bool noCallback);
	void part17LeaveThroughPath(bool noCallback);
	void part17WalkFromMap(bool noCallback);
	void part17WalkFromCollege();
	void part17ClearEntryAreas();
	void part17DisableArea(int value);
	void part17ChangePathZIndex(int value);
	/** The first scale column for the far path (shrinking with distance) or the near path. */
	void part17SetPathScale(bool far);
	void part17BuildLegOver(int ax, int ay, uint8 area, int x1, int y1, int x2, int y2);
	void part18();
	void part18LoadRoom();
	void part18ExecuteAction(int action);
	void part18UseBottleOnTap();
	void part18UseSlugOnGrating();
	void part19();
	void part19ExecuteAction(int action);
	void part19LookAtSink();
	void part19UsePapyrusOnDryer();
	void part19SlugCutscene();
	void part19UpdateWomenDialogue(int mode);
	void part19UpdateBackground();
	void part19DrawWomen(int k, bool intoRoom = false);

	// --- Part loop, room input and actions (room/room_input.cpp) ---
	void enterPartLoop();
	void runPartLoop();
	void leavePartLoop();
	void handleTovikIdleAnimation();
	void handleRoomInventoryScroll();
	void handleRoomInput();
	/** Runs action code 0-199; false (with a warning) when its slot has no handler. */
	bool executeAction(int action);
	void clearAction(bool redraw);
	void formatActionSentence(uint8 colorIndex);
	void drawActionSentence(const char *text, uint8 color);
	/** Sentence colour 0 (normal), 1 (highlighted) or 2 of the edition. */
	uint8 sentenceColor(int index) const;
	void updateHoverVerbHighlight();
	void beginRightButtonVerbPick();
	void updateRightButtonVerbPick();
	/** The room object under a room point, 0 outside the room. */
	int getRoomObjectAt(int x, int y) const;
	/** The default verb of room object `object` (right-button suggestion). */
	int getRoomObjectDefaultVerb(int object) const;

	// --- Inventory list (room/inventory.cpp) ---
	/** False (nothing changes) when the object is held already or the list is full. */
	/** Without `show` the panel is neither redrawn nor sounded. */
	bool addObjectToInventory(int object, int key, bool show = true);
	void removeObjectFromInventory(int key);
	void removeInventoryEntry(int key);
	void packInventory();
	int getObjectFromInventory(int x) const;
	void pageFloppyInventory(bool forward);
	bool debugAddObjectToInventory(int object);

	// --- Save state (savegame.cpp) ---
	Common::Error syncGame(Common::Serializer &s);
	bool restoreRoomAfterLoad(bool moveHero, bool fadeIn);
	bool takeResumeDialogue(uint8 dialogueId);
	void finishResumedDialogue();
	/** The saved part of the engine, in its save form. */
	void captureSaveData(SaveData &data) const;
	void applySaveData(const SaveData &data);

	// --- Room data, texts and hero frames (resources/room.cpp) ---
	void loadRoomData(int pal, int img, int box, int msk, int txt);
	void decodeRoomAreas(const uint8 *data, int size);
	void decodeRoomMask(const uint8 *data, int size = kRoomSize * 3);
	void decodeRoomText(const uint8 *data, int size);
	void decodeRoomStrings(const uint8 *data, int size, bool skipObjectNames);
	void decodeRoomString(const uint8 *src, char *dst, int n);
	void loadActionData(int id);
	void loadDialogueData(int id);
	void decodeDialogueData(const uint8 *data, int dataSize);
	void loadAnimData(const int *ids, int offset);
	void loadMainTexts();
	void decodeMainTexts(const uint8 *data, int size);
	void loadTovikFrames();
	void loadTovikBeachFrames();
	void loadInventoryResources();
	void playRoomSound(int cdId, int floppyId);

	// --- Screen layers and animation frames (gfx/graphics.cpp) ---
	void flushScreenToBackend();
	void copyLayerToScreen(const Graphics::ManagedSurface &layer);
	void fillScreenRows(int y, int h, uint8 color);
	void copyArea(uint8 *dst, int dstOffset, int dstPitch, const uint8 *src, int srcPitch, int w, int h,
	              bool transparent);
	void drawAnimRect(int dstOffset, int srcOffset, int w, int h, bool updateRoom, AnimBlend blend);
	void animateLitAnimFrames(int baseOffset, int firstFrame, int lastFrame, int frameSize, int w, int h,
	                          int dstOffset, int delayTicks, int soundFrame, int soundId);
	const uint8 *getAnimFrame(int baseOffset, int tableOffset, int frame);
	void decodeAnimFrame(const uint8 *src, uint8 *dst, bool transparent);
	/** decodeAnimFrame() reading at most `size` bytes of `src`. */
	void decodeAnimFrameBounded(const uint8 *src, int size, uint8 *dst, bool transparent);
	void updateTovikIdleAnimation(int frame);

	// --- Verbs panel and inventory panel (gfx/panels.cpp) ---
	void drawVerbsPanel();
	void redrawVerb(uint8 verb, bool selected);
	void drawInventory(int firstVisible, int mode);
	void scrollInventory();

	// --- Palette and fades (gfx/palette.cpp) ---
	void setPaletteRange(int start, int end);
	void setPaletteColor(uint8 index, uint8 r, uint8 g, uint8 b);
	void updatePalette(int count);
	void setupDefaultPalette();
	void scrollPalette(int a, int b);
	void darkenPalette(uint8 *palette, int firstEntry, int lastEntry, int amount);
	void setInventoryPanelColors();
	void setVerbPanelColors();
	void fadeIn(int count);
	void fadeOut(int count);

	// --- Sound effects and speech (sound/sound.cpp) ---
	void playSound(int num, int type);
	void stopSound();
	int getTalkMode() const;

	// --- Dialogue lines (room/text.cpp) ---
	void ADD_DIALOGUE_TEXT(int num, int count, int sound);
	void SET_DIALOGUE_TEXT(int first, int count);
	void startCutsceneDialogue(int x, int y, int r, int g, int b);
	void waitForEndOfCutsceneDialogue(int x, int y, int r, int g, int b);
	void startTovikDialogue();
	void waitForEndOfTovikDialogue(bool animateHead, bool updateBackground);
	void handleRoomDialogue();
	void cutsceneSay(int x, int y, int r, int g, int b, const Common::Array<DialogueText> &texts);
	void cutsceneSay(int x, int y, int r, int g, int b, int num, int count, int sound);
	void cutsceneSayStart(int x, int y, int r, int g, int b, const Common::Array<DialogueText> &texts);
	void cutsceneSayStart(int x, int y, int r, int g, int b, int num, int count, int sound);
	void cutsceneSayWithCallback(int x, int y, int r, int g, int b, const Common::Array<DialogueText> &texts,
	                             DialogueCallback callback);
	void cutsceneSayWithCallback(int x, int y, int r, int g, int b, int num, int count, int sound,
	                             DialogueCallback callback);
	void cutsceneSayStartWithCallback(int x, int y, int r, int g, int b, const Common::Array<DialogueText> &texts,
	                                  DialogueCallback callback);
	void tovikSay(const Common::Array<DialogueText> &texts);
	void tovikSay(int num, int count, int sound);
	void tovikSayAndWait(const Common::Array<DialogueText> &texts);
	void tovikSayAndWait(int num, int count, int sound);
	int prepareDialoguePlayback(const DialogueText &text);
	bool isDialogueSpeechPlaying() const;
	void stopDialogueSpeech();
	void cancelDialogue();
	void animateTovikTalking(int frame);

	// --- Dialogue choice menu (ui/dialogue_menu.cpp) ---
	void handleDialogue(int x, int y, int r, int g, int b, bool redrawPanels, uint8 dialogueId);
	void drawDialogueChoices();
	void drawFloppyDialogueChoice(int line, int color);
	int selectDialogue();
	void dialogueAskQuestion();
	void dialogueReplyToQuestion(int x, int y, int r, int g, int b, int reply);

	// --- Walking (room/walk.cpp, room/walk_path.cpp) ---
	void moveTovik(int facing, int frame);
	bool waitForTovikMove(RoomCallback callback, bool allowSkip, bool forceSkip, int facing);
	void handleRoomTovikWalk();
	void advanceWalkDataLastIndex();
	void retreatWalkDataLastIndex();
	void setRoomWalkBounds(int x1, int y1, int x2, int y2, int yLeft, int yRight);
	void setRoomClickFix(int yStart, int xMin, int xMax, bool searchUp, int yLimit);
	void fixWalkPosition(int *x, int *y);
	void buildWalkPath(int srcX, int srcY, int dstX, int dstY);
	void buildWalkPathSimple(int srcX, int srcY, int dstX, int dstY);
	void buildWalkPathArea(int srcX, int srcY, int dstX, int dstY);
	void buildWalkPathAreaUpDirection(int srcX, int srcY, int dstX, int dstY);
	void buildWalkPathAreaDownDirection(int srcX, int srcY, int dstX, int dstY);
	void buildWalkPathAreaRightDirection(int srcX, int srcY, int dstX, int dstY);
	void buildWalkPathAreaLeftDirection(int srcX, int srcY, int dstX, int dstY);
	int getHorizontalStepsCount(int x1, int y1, int x2, int y2);
	int getVerticalStepsCount(int x1, int y1, int x2, int y2);
	/** The hero's present step: `_walkData`[`_walkDataLastIndex` - 1], never before entry 0. */
	WalkData &heroStep() { return _walkData[_walkDataLastIndex > 0 ? _walkDataLastIndex - 1 : 0]; }
	/** The walk scale (1-50) of a room point; points outside the room are clamped to it. */
	int getWalkScale(int x, int y) const;
	/** The walk area of a room point, 0 outside the room. */
	int getWalkArea(int x, int y) const;

	// --- Music (sound/music.cpp) ---
	void playMusic(int cue, bool force);
	void updateMusic();
	void startMusic(int resourceId);

	// --- Options menus and save screens (ui/options.cpp, ui/options_floppy.cpp, ui/saveload_screen.cpp) ---
	void handleOptionsMenu();
	void loadOptionsMenuTexts();
	void handleFloppyOptionsMenu();
	bool originalSaveLoadPage(bool isSave);

	/** Object state n (1-112). */
	uint8 &objectState(int n) { return _objectStates[n - 1]; }
	/** The edition draws with the floppy fonts and panels. */
	bool isFloppy() const { return _edition == kFloppyEdition; }
	/** The save-state descriptor thumbnail kept by the options menu. */
	const Graphics::Surface &thumbnail() const { return _thumbnail; }
	MidiPlayer *midiPlayer() { return _midiPlayer; }

	// ====================================================================
	// Members, in the order the game's state lists them.
	// ====================================================================

	const TovikGameDescription *_gameDescription;
	Common::RandomSource _rnd;
	MidiPlayer *_midiPlayer = nullptr;
	uint32 _musicTickLastMillis = 0;
	uint32 _musicTickRemainder = 0;
	uint32 _musicTickDivisor = 65536;
	uint8 _musicDelayCounter = 0xFF;
	uint8 _musicDelayTarget = 50;
	bool _musicSuspended = false;
	uint8 *_musicData = nullptr;
	int32 _meanwhileMusicCue = 0;
	Common::File _mainDataFile;
	Common::File _tableFile;
	Common::File _soundFile;
	Audio::SoundHandle _sfxHandle;
	Audio::SoundHandle _speechHandle;
	int32 _optionsMenuSelection = 0;

	Graphics::ManagedSurface _screenLayerSurface, _roomLayerSurface, _roomMaskLayerSurface, _dialogueSaveLayerSurface,
	    _blendBufferSurface, _inventoryPanelLayerSurface, _inventoryImagesSurface, _inventoryPanelBitmapSurface,
	    _verbsPanelBitmapSurface, _tovikFramesSurface[4], _tovikHeadFramesSurface, _animFramesBufferSurface;
	uint8 *_screenLayer = nullptr;
	uint8 *_roomLayer = nullptr;
	uint8 *_roomMaskLayer = nullptr;
	uint8 *_dialogueSaveLayer = nullptr;
	uint8 *_blendBuffer = nullptr;
	uint8 *_inventoryPanelLayer = nullptr;
	uint8 *_inventoryImages = nullptr;
	uint8 *_inventoryPanelBitmap = nullptr;
	uint8 *_verbsPanelBitmap = nullptr;
	uint8 *_tovikFrames[4] = {};
	uint8 *_tovikHeadFrames = nullptr;
	uint8 *_animFramesBuffer = nullptr;
	int32 _inventoryPanelBitmapSize = 0;
	int32 _verbsPanelBitmapSize = 0;

	int32 _screenYOffset = 0;
	bool _quitRequested = false;
	bool _loadPending = false;
	uint8 _resumeDialogueId = 0;
	bool _dialogueResumed = false;
	bool _savedWalkInProgress = false;
	uint8 _creditsState = 0;

	GameStateData _gameState;

	uint8 _mazeNode = 0;
	uint8 _mazeEntryNode = 0;
	const MazeRoom *_mazeRoom = nullptr;
	int32 _mazeFlicker[2] = {};
	uint32 _nextFrameMillis = 0;
	int32 _speedFactor = 1;
	int32 _textLanguage = 0;
	int32 _edition = 0;
	uint32 _gameFlags = 0;
	uint8 _gameLanguage = 0;
	const char *_mainDataFileName = nullptr;
	const char *_soundFileName = nullptr;
	int32 _cursorFrame = 0;
	bool _cursorVisible = true;
	bool _roomAnimationsEnabled = true;

	char _globalDialogueTexts[300][51];
	RoomObjectArea _roomObjectAreas[256];
	uint8 _roomActionTable[kRoomActionTableSize];
	uint8 _roomWalkColumnTable[320];
	uint8 _roomWalkRowTables[3][144];

	ActionHandler _executeActionHandler[2] = {};
	ActionState _currentAction;
	InputState _input;
	bool _verbPickActive = false;
	int32 _hoverVerb = -1;
	int32 _keyboardCursorStep = 1;
	int32 _verbPickX = 0, _verbPickY = 0;
	uint8 _inventoryScrolling = 0;
	int32 _inventoryScrollState[3] = {};

	WalkData _walkData[kWalkDataCount];
	uint8 _walkFacing = 0;
	uint8 _walkDataLastIndex = 0;
	uint8 _walkDataCurrentIndex = 0;
	uint8 _walkFrame = 0;
	int32 _walkFromX = 0, _walkFromY = 0, _walkToX = 0, _walkToY = 0;

	int16 _currentPart = 900;
	bool _canSaveGame = true;
	bool _canLoadGame = false;
	Graphics::Surface _thumbnail;

	DialogueState _dialogueState;
	DialogueText _dialogueTexts[kMaxDialogueTexts];
	int32 _dialogueTextsBuildCount = 0, _dialogueTextsStart = 0, _dialogueTextsCount = 0;
	int32 _dialogueDirtyRectY = 0, _dialogueDirtyRectSize = 0;
	char _dialogueQuestions[kMaxDialogueQuestions][2][41];
	char _dialogueReplies[kMaxDialogueReplies][51];
	uint16 _dialogueQuestionSounds[kMaxDialogueQuestions];
	uint16 _dialogueReplySounds[kMaxDialogueReplies];
	DialogueChoiceState _dialogueChoiceState;

	uint8 _objectStates[112];
	uint8 _objectImages[36];
	InventoryInfo _inventoryInfo;
	char _verbPrepositions[3][7];
	char _roomObjectNames[20][31];
	char _globalObjectNames[37][31];
	char _verbsName[9][12];
	bool _part7Flag = false;
	/** The dean's intercom call is running the secretary's answer. */
	bool _part8CallsSecretary = false;
	/** Philip faces the hero (1) or Jimmy (0) on the path. */
	int32 _philipTalksToTovik = 0;
	/** The woman whose head talks in part 19: 0 or 1. */
	int32 _womenSpeaker = 0;
	/** The sandwich strip of part 21 moves while set (CD and floppy rooms). */
	uint8 _sandwichStripAnimated = 0;
	uint8 _sandwichStripAnimatedFloppy = 0;

	// Fields of single scenes and rooms, not saved.
	/** The logo scene: 0 while Philip talks, 1 while Laura does. */
	int32 _logoSpeaker = 0;
	/** The logo scene keeps the sea sound going (AdLib editions). */
	bool _logoSeaSound = false;
	/** The facing of the hero's talking head in the logo scene. */
	uint8 _tovikTalkFacing = 0;
	/** The Margaret scene being played, 1-8. */
	int32 _margaretScene = 0;
	int32 _harrisonPose = 0; // the photo scene: Harrison's first or second pose
	/** The coordinate panel: glyphs, entered digits (0xFF empty), cursors and outcome. */
	uint8 _controlsDigitGlyphs[420] = {};
	uint8 _declinationDigits[2] = {};
	uint8 _ascensionDigits[3] = {};
	int32 _declinationCursor = 0;
	int32 _ascensionCursor = 0;
	int32 _declinationBarRow = 117;
	int32 _controlsBlinkPhase = 1;
	int32 _controlsResult = 0;
	uint8 _controlsDone = 0;
	/** The old lady's idle animation phase, 1-6. */
	uint8 _oldLadyIdlePhase = 1;
	/** Boris is drawn in his room. */
	bool _borisPresent = false;
	/** A room's small animation counter (the ambient frame, the thunder, the closed eyes). */
	uint8 _roomAnimCounter = 0;
	/** The next question text of Boris's list (1-15) and the code of his last reply. */
	uint8 _borisListCounter = 1;
	uint8 _borisLastCode = 0;
	FirefliesState _fireflies;
	/** The professor scene's hero frames (allocated) and the size of the frames kept in the mask layer. */
	uint8 *_roomExtraFrames = nullptr;
	int _roomExtraFramesSize = 0;
	int _roomMaskFramesSize = 0;
	/** The beach scene's second speaker: rest frame and first talking frame. */
	uint8 _speakerRestFrame = 2;
	uint8 _speakerTalkFrame = 2;

	/** Bytes and values owned by particular story parts. */
	RoomScriptState _roomScriptState;

	uint8 _currentPalette[768];
	uint8 _targetPalette[768];
	uint8 _tovikColors[48];

	uint8 *_tovikFramesTail = nullptr;
	int32 _roomWalkBounds[6] = {};
	RoomClickFix _roomClickFix;
	int32 _actionStrideOverride = 0;
	RoomDataOffsets _roomDataOffsets;
	DialogueCallback _updateDialogueCallback = nullptr;
	uint8 _dialogueColors[2] = {0xF0, 0xF1};
	RoomCallback _updateRoomBackground = nullptr;
	/** Puzzle steps solved, counted by edition 1 only (not saved); from ten on each room entry remarks on it. */
	int32 _stepCounter = 0;
	int32 _gameTicks = 0;

	int _resourceEntriesCount = 0;
	int _soundOffsetsCount = 0;
	uint32 *_soundOffsets = nullptr;
	Font _cdFont;
	FloppyDialogueFont _floppyDialogueFont;
	FloppySentenceFont _floppySentenceFont;
	TovikFont *_dialogueFont = nullptr;
	TovikFont *_sentenceFont = nullptr;
	uint8 _floppySentenceColors[3] = {};
	ResourceEntry *_resourceEntries = nullptr;
	Common::Array<StringEntry> _stringEntries;
	Common::Array<Common::String> _optionsMenuTexts;
	Graphics::Screen *_screen = nullptr;

private:
	// Dispatcher and close-up helpers (parts/part_main.cpp).
	const void *findPartRange(int code) const;
	void prepareNewGame();
	void partLogo(const void *logoRange);
	void partMainMeanwhileInterruption();
	void partMainQuit();
	void setObjectName(int object, int stringId);
	void takeOutOfInventory(int object);
	void sayRemark(const DialogueText *texts, int count);
	uint8 *openCloseUp(int picture, int palette);
	void restoreSavedView(uint8 *view);
	void waitForClick();
	void closeUpSay(const DialogueText *texts, int count);
	void drawUnrolledPapyrus(int delayTicks);

	void createLayer(Graphics::ManagedSurface &surface, uint8 *&pixels, int w, int h);
	void freeTables();
	/** Walk to the object or point of a click (room input, step 16). */
	void startActionWalk(bool toObject, int object, bool twoObjectWalk);
	/** Ends a right-button verb pick and puts the pointer back. */
	void endVerbPick();
	/** Whether the room object's verb-5 / verb-8 flag asks for a second object. */
	bool takesSecondObject(int kind, int object, int verb) const;
	int twoObjectActionCell(int preposition) const;
	uint8 roomActionByte(int offset) const;
	void restoreDialogueRect();
	void drawDialogueCanvas(const char *const *rows, int count, int cx, int maxW, int y0);
	/** One pass of the shared dialogue wait loop; false when it must end. */
	void runDialogueWait(bool cutscene, int x, int y, int r, int g, int b, bool animateHead, bool updateBackground);
	void drawTovikHeadFrame(int frame);
	void addWalkStep(const WalkData &step);
	void addStandingStep(int facing);
	void addLegStep(int x, int y, int facing, bool up, int fromY, bool towardRight, int d);
	void buildHorizontalLeg(int srcX, int srcY, int dstX, int dstY, bool right);
	void buildVerticalLeg(int srcX, int srcY, int dstX, int dstY, bool up);
	void fillStepGeometry(WalkData &step, int x, int y);
	void crossingPoint(int srcArea, int dstArea, int px, int py, int tx, int ty, bool withTarget, int &qx,
	                   int &qy);
	bool resolveMusicResource(int cue, int segment, int &resource) const;
	void musicTick();
	uint8 *loadResourceBuffer(int id, int &size);

	/** The builders reached the 100-entry limit while building this path. */
	bool _walkPathTruncated = false;
	int _mainTextDialogueCount = 0;
};

/** The action code of verb `verb` applied to carried object `object` alone (0 = none). */
uint8 inventoryActionCode(int object, int verb);
/** Frame n (from 1) of the papyrus bank through its frame table, null when the table has none. */
const uint8 *papyrusFrame(const uint8 *frames, int framesSize, const uint8 *table, int tableSize, int n);

/** Whether leaving a part with `code` passes by the meanwhile count. */
bool partChangeSkipsMeanwhile(int code);

/**
 * Frame k (from 1) of an RLE bank in `buffer`: dataBase plus the 16-bit word
 * at table + 2 (k - 1); null when the entry or the frame lies outside.
 */
const uint8 *lookupBankFrame(const uint8 *buffer, int size, int dataBase, int table, int k);

/** The part code after puzzle click `counter` (1-5) on `piece`: `code` while the attempt is right, else 0. */
int puzzleClickResult(int counter, int piece, bool papyrusRead, int code);

/** Width of the strip of the neighbouring room that a scroll slides in. */
constexpr int kScrollStripWidth = 224;
/** One 320 x 144 view of a scroll: the room shifted by `shift` pixels and the strip beside it. */
void composeScrollView(uint8 *dst, const uint8 *room, const uint8 *strip, int stripWidth, int shift, bool right);
/** Entry `index` of a walk-line table, or `y` where the table has none. */
int scrollWalkLineY(const uint8 *table, int size, int index, int y);
/** A 30 x 50 hero frame drawn into a scroll view, hidden where the occlusion table says so (null: nowhere). */
void drawScrollHero(uint8 *dst, const uint8 *frame, int left, int top, int heroX, const uint8 *occlusion,
                    int occlusionSize);

/** The part code after intro picture `code` of an edition; 850 after the last one. */
int introNextCode(int code, int edition);
/** How long the CD edition holds intro picture `code` (900-904), in ticks; 0 for other codes. */
uint16 introHoldTicks(int code);

/** The logo's timeline, in host milliseconds from the start of each phase at speed factor `speed`. */
uint32 logoRevealMillis(int step, int speed);
uint32 logoFadeMillis(int step, int speed);
uint32 logoHoldMillis(int step, int speed);
/** The hold's step on which the logo has been shown long enough. */
constexpr int kLogoHoldSteps = 188;

/** The Margaret scene (1-8) that follows `progress` scenes played. */
int margaretSceneFor(int progress);

/** Whether digit `digit` may go to `position` of the ascension (three digits) or declination (two). */
bool controlsDigitAccepted(bool ascension, const uint8 *digits, int position, int digit);
/** The decimal number of the entered digits, empty ones (0xFF) left out. */
int controlsFieldValue(const uint8 *digits, int count);
/** The scene that coordinates lead to: 1 the tower, 3 the girl, 2 anything else. */
int controlsResult(int ascension, int declination);

/** Frame k of the observatory's scene bank (loaded one byte in), null when it lies outside. */
const uint8 *observatorySceneFrame(const uint8 *bank, int size, int k);
/** Girl frame i of the observatory's third scene, null when it lies outside. */
const uint8 *observatoryGirlFrame(const uint8 *bank, int size, int i);

/** The maze node through exit `direction` (0 north .. 3 west) of `node`; 0 when there is no such exit. */
int mazeNeighbour(int node, int direction);
/** The room type (maze part - 50) of a node, 0 for a node outside the maze. */
int mazeRoomType(int node);
/** The music cue of a maze node: by column, from 5 (CD audio) or 8 (AdLib). */
int mazeMusicCue(int node, bool adlib);

/** One step of the swarm: glowing, the second strip, the flight to the next place. */
void firefliesStep(FirefliesState &s);

/** The address of question record `question` of a level and group of Boris's talk, -1 outside the data. */
int borisRecordAddress(int level, int group, int question);
/** Boris's list questions refilled from `counter`; returns the next counter. */
int borisRefillList(uint8 *data, int counter, bool borisMayLeave);
/** The professor's frame for walk counter 1-44 (frame 23 is left out), 0 outside. */
int professorCycleFrame(int counter);
/**
 * Frame n of a bank whose word table lies in another buffer: the frame starts
 * at word - 1 + shift of `bank`; null when the entry or the frame lies outside.
 * `left` gets the bytes from the frame to the end of the bank.
 */
const uint8 *tableFrame(const uint8 *tables, int tablesSize, int table, const uint8 *bank, int bankSize, int n,
                        int shift, int *left);
/** Frame k of a beach bank: the word at entryBase + 2k, the frame at its value + add; null outside. */
const uint8 *beachFrame(const uint8 *buffer, int size, int entryBase, int add, int k, int *left);
/** The lines a credits page draws: the centre, the title row, how many, and how many to skip first. */
struct CreditLines {
	int x, y, count, skip;
};
/** The credit lines of page `code` (910-970) for an edition and pass; no lines for other codes. */
CreditLines creditLines(int code, int edition, int pass);
/** The code after credits page `code`; after 970 the pass grows and the credits start again or end at 900. */
int creditsNextCode(int code, int &pass);
/** The part code of a place on the map (actions 101-104), -1 for anything else. */
int mapDestination(int action);
/** The flash of a lightning: every component of colours 1-207 turned to 62 - c. */
void lightningColors(uint8 *palette);
/** Eye pair 1-5 of part 72 opened or closed on the screen, unless the hero or a text covers it. */
void setEyePair(uint8 *screen, const uint8 *room, int pair, bool open);

/** The running tovik engine, or null. */
extern TovikEngine *g_engine;

} // namespace Tovik

#endif
