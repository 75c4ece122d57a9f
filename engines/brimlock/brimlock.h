#ifndef BRIMLOCK_BRIMLOCK_H
#define BRIMLOCK_BRIMLOCK_H

#include "common/random.h"
#include "common/str.h"
#include "engine/advancedDetector.h"
#include "common/array.h"
#include "engine/engine.h"
#include "graphics/surface.h"

#include "audio/mixer.h"
#include "scene/click_boxes.h"
#include "scene/path_system.h"
#include "script/script.h"
#include "world/world_types.h"

namespace Common {
class Serializer;
}

namespace Brimlock {

class AnimationResource;
class BrimlockResourceLoader;
class FontResource;
class ResourceLoader;
class MidiPlayer;
class MusicSlotTable;
class ResourceManager;
class Screen;
class SoundSlotTable;
class TextResource;
class TalkieSpeech;
class PictureResource;
class ScriptOpcodes;
struct MenuRect;
struct AnimationCel;
struct AnimationFrame;

/** The menu panels of "S_PANEL", numbered as the menus that show them. */
enum MenuPanel {
	kMenuSaveGame = 0,
	kMenuOptions = 1,
	kMenuMain = 2,
	kMenuVolume = 3,
	kMenuTextMusic = 4,
	kMenuPause = 5,
	kMenuUnused = 6,
	kMenuLoadGame = 7,
	kMenuMessageBox1 = 8,
	kMenuMessageBox2 = 9,
	kMenuMessageBox3 = 10,
	kMenuDisplaySettings = 11,
	kMenuScreenText = 12,
	kMenuDialog = 13,
	kMenuPanelCount = 14
};

struct MenuPanelData {
	int32 id;
	const char *pakName;
	int32 pakSlot;
	uint8 inkColor;
	uint8 outlineColor;
};

enum DialogType { kDialogOk = 0, kDialogOk1 = 1, kDialogOkCancel = 2, kDialogOkIgnoreCancel = 3 };

struct Font {
	int16 cacheSlot = -1;
	FontResource *resource = nullptr;
	int16 interletter = 1;
	int16 inkValue = 0;
	int16 outlineValue = 0;
	int16 inkColor = 0;
	int16 outlineColor = 0;
};

const int kMouseCursorCount = 14;
/** The cursor shown while a menu is open. */
const int16 kMenuCursor = 13;

struct MouseCursor {
	Common::String keyword;
	int16 pakSlot = -1;
	int16 cacheSlot = -1;
	int16 frameList = 0;
};

/** A cursor picture made from an animation element: a CLUT8 bitmap (colour 0 clear) and its hotspot. */
struct CursorImage {
	Graphics::Surface surface;
	int16 hotspotX = 0;
	int16 hotspotY = 0;
	~CursorImage() { surface.free(); }
};

/**
 * Makes the cursor picture of `element`: the cel of its first command, with
 * the hotspot at the element's origin. False, with `out` empty, when the
 * element, its command, cel or point is missing.
 */
bool makeCursorImage(const AnimationResource &anim, int16 element, CursorImage &out);

/**
 * The running game: the work screen, the archives and the resource cache, and
 * (as the game runtime grows) every table of the game world.
 */
class BrimlockEngine : public Engine {
public:
	BrimlockEngine(OSystem *syst, const ADGameDescription *gameDesc);
	~BrimlockEngine() override;

	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;
	int getAutosaveSlot() const override { return 0; }
	bool canLoadGameStateCurrently(Common::U32String *msg = nullptr) override;
	bool canSaveGameStateCurrently(Common::U32String *msg = nullptr) override;
	Common::Error saveGameStream(Common::WriteStream *stream, bool isAutosave = false) override;
	Common::Error loadGameStream(Common::SeekableReadStream *stream) override;
	/** The game picture a menu keeps while it is open, else the screen shown. */
	void getSavegameThumbnail(Graphics::Surface &thumb);

	// The saved game.
	/** A cached resource as a saved game names it. */
	struct SavedResource {
		Common::String pakName;
		int16 pakSlot = -1;
		int16 type = -1;
	};
	/** The whole game state after the version word, in one fixed order for both directions. */
	void syncGameState(Common::Serializer &s);
	/** A length byte and at most 255 characters. */
	static void syncString(Common::Serializer &s, Common::String &str);
	/** The pak name, pak slot and type of `cacheSlot` (saving) or as read (loading). */
	SavedResource syncResourceReference(Common::Serializer &s, int16 cacheSlot);
	void syncScriptProgram(Common::Serializer &s, int16 index);
	void syncScript(Common::Serializer &s, ScriptProgram &program, int index);
	void syncMusicSlots(Common::Serializer &s);
	void syncSoundSlots(Common::Serializer &s);
	void syncBackground(Common::Serializer &s);
	void syncPathSystem(Common::Serializer &s);
	/** Marks the stream being loaded as one this engine cannot restore, with a warning the first time. */
	void refuseSavedGame(const char *what);
	/** The reference of an animation's cache slot; on load the animation loaded again (-1 when refused). */
	int16 syncAnimationSlot(Common::Serializer &s, int16 cacheSlot);
	void syncBackgroundObjects(Common::Serializer &s);
	void syncActorFrameSounds(Common::Serializer &s);
	void syncActorSprite(Common::Serializer &s, ActorSprite &sprite);
	void syncActor(Common::Serializer &s, int16 index);
	void syncActors(Common::Serializer &s);
	void syncZone(Common::Serializer &s, Zone &zone);
	void syncZoneAction(Common::Serializer &s, ZoneAction &action);
	void syncZones(Common::Serializer &s);
	/**
	 * `count` records of a table the running game keeps empty so far, each its
	 * free marker alone (`bytes` 1 or 2 wide); a loaded record in use refuses the stream.
	 */
	void syncEmptyRecords(Common::Serializer &s, int count, int bytes, int32 freeValue);
	/** `count` int16 values the running game does not keep yet: `value` is written, what is read is dropped. */
	static void syncUnkeptValues(Common::Serializer &s, int count, int16 value);
	/** False once a load has read past the end, failed or found a record it cannot restore. */
	bool canLoadSavedRecords(Common::Serializer &s) const;
	/** Leaves the scene and the module as for a module change, releasing everything they hold. */
	void releaseRunningGame();

	/** The upper-case letter of the running game's language, read off the first detection file. */
	static char languageLetterFor(const ADGameDescription *gameDesc);
	/** `name` with its first character replaced by the language letter. */
	Common::String makeLanguageString(const Common::String &name) const;

	// Movies.
	/** Plays one movie now, with the game's sound suspended around it. */
	void playMux(Common::String filename);
	/** Polled while a movie plays: true stops it. */
	bool handleMuxInput();
	/** Queues a movie for the main loop's next pass. */
	void playMuxSoon(const Common::String &filename, bool clearScreenBefore, bool clearScreenAfter);
	/** The three start-up movies, and the hidden fourth when their keys spelt it. */
	void playStartupMovies();
	/** The movie file name playMux looks for: "S" first, then with the language letter inserted. */
	Common::String findMuxFile(const Common::String &filename) const;

	/** Creates the screen and the resource cache over `loader`, which the engine then owns. */
	void setupResources(ResourceLoader *loader);
	/** Loads the fonts, the global text and the menu panels, as start-up does. */
	void loadStartupResources();

	// Global texts and fonts.
	Common::String getGlobalText(const Common::String &key) const;
	int16 addFont(const Common::String &pakName, int16 pakSlot, int16 inkValue, int16 outlineValue);
	void setFontColors(int16 font, int16 inkColor, int16 outlineColor);
	void unloadFont(int16 font);
	void getFontColors(int16 font, int16 &inkColor, int16 &outlineColor) const;
	void setFontInterletter(int16 font, int16 interletter);
	void setActiveFont(int16 font);
	bool isFontLoaded(int16 font) const;
	void drawTextEx(int16 x1, int16 x2, int16 y1, int16 y2, const Common::String &text);

	// Input as the menus read it.
	/**
	 * The key and buttons to act on now: a held key or button is reported every
	 * frame until a handler sets its wait-release; Insert and keypad 0 click the
	 * left button, Delete and keypad period the right one, once per press.
	 */
	void getInputStatus(int &keyCode, int &buttons);
	void endKeyWaitRelease(int &keyCode);
	void inpMouseSetWaitRelease(bool wait) { _waitReleaseButtons = wait; }
	void inpKeybSetWaitRelease(bool wait) { _waitReleaseKeys = wait; }
	void inpSetWaitRelease(bool wait) {
		_waitReleaseKeys = wait;
		_waitReleaseButtons = wait;
	}
	/** The mouse button a key stands for: 1 left for Insert and keypad 0, 2 right for Delete and keypad period, else 0. */
	static int clickKeyButton(int keyCode);
	/** In the save and load list Delete asks to delete the selected game instead of clicking. */
	bool isDeleteForSaveList(int keyCode) const;
	/** Adds the game folder's subfolders matching `pattern` (any case) to the search paths. */
	static void addGameSubfolders(const Common::String &pattern);
	/** Polls the host events into the key, button and mouse state. */
	void updateEvents();
	/** Menu and game frames until the player quits. */
	Common::Error mainLoop();
	/** Records a key press and the button state, as the event pump does. */
	void setInput(int keyCode, int buttons, int16 mouseX, int16 mouseY, int keyAscii = -1);

	// Menus.
	const MenuPanelData &getMenuPanelData(MenuPanel panel) const;
	AnimationResource *getMenuPanel(MenuPanel panel) const;
	void loadMenuPanels();
	void runMainMenu_initMessages();
	void updateActiveMenuItems();
	void openMainMenu();
	void openOptionsMenuFromGame();
	void pauseGame();
	void resumeGame();
	/** The host's pause: under the game's own menu the mixer plays on. */
	void pauseEngineIntern(bool pause) override;
	/** The p key: the view at half size in grey over the pause panel, until a key or a button. */
	void runPauseScreen();
	/** The movies over and over until the player stops one (or they are missing). */
	void runScreensaver();
	/** Starts the screensaver once the player has been idle longer than the standby time. */
	void checkScreensaver();
	/** Draws the active menu at the panel origin, as the main loop's menu frame does. */
	void updateMenu();
	void handleMenuInput();
	/** Escape, F2, F3 and F4 over a menu while a game is in progress; true when one was taken. */
	bool handleMenuHotKeys();
	void updateMainMenu(int16 x, int16 y);
	void handleMainMenuInput();
	void doMenuAction(uint8 item);
	void dialogActionNewGame();
	void dialogActionExit();
	void loadOptionsMenu(bool fromGame);
	void updateOptionsMenu(int16 x, int16 y);
	void handleOptionsMenuInput();
	void doOptionsMenuAction(int8 item);
	void openConfigDialog();
	void drawButtonHighlight(Screen *screen, AnimationResource *panel, int16 x1, int16 x2, int16 y);

	// Message box.
	void displayDialog(DialogType type, const Common::String &titleKey, const Common::String &messageKey,
	                   void (BrimlockEngine::*callback)());
	void updateDialogMenu(int16 x, int16 y);
	void handleDialogMenuInput();
	void closeDialogMenu(bool runCallback);

	/** Creates the MIDI player over the host's music device. */
	void initializeMidi();
	/** Creates the MIDI player, the sound and music slots and the talkie speech. */
	void setupAudio();
	/** Engine ticks: host milliseconds / 10. */
	uint32 getTicks() const;
	/** Whether the launcher option asks for the game's own menus. */
	static bool originalMenus();

	// Global texts and script variables.
	int16 getGlobalScriptVar(int16 n) const;
	void setGlobalScriptVar(int16 n, int16 value);
	int16 getModuleScriptVar(int16 n) const;
	void setModuleScriptVar(int16 n, int16 value);
	int16 getSysVar(int16 n) const;
	void resetGlobalScriptVars();
	/** Puts the language letter at 0 and T at 2 of `pakName` and loads that text; one cache reference. */
	int16 loadTextResource(Common::String &pakName, int16 pakSlot);
	/** The text item shown for the current look, act or item use; `textCacheSlot` gets one reference. */
	void getInteractMessage(Common::String &pakName, int16 pakSlot, const Common::String &prefix,
	                        int16 &textCacheSlot, Common::String &key);

	// Keyword dialogs.
	void loadDialogKeywords(Common::String &pakName, int16 pakSlot, Dialog *dialog, bool newDialog);
	int16 loadDialog(Common::String &pakName, int16 pakSlot);
	void unloadDialog(int16 dialog);
	void enableDialogKeyword(int16 dialog, int16 keyword);
	void disableDialogKeyword(int16 dialog, int16 keyword);
	void startDialog(int16 dialog);
	void updateDialog(int16 x, int16 y);
	bool isPointInDialogRect(int16 x, int16 y) const;
	void resetDialogValues();
	void initDialog();
	/** Ends the open dialog on a click: a left click inside the panel keeps the keyword. */
	void chooseDialogKeyword(int16 x, int16 y, int buttons);
	bool isValidDialogKeyword(int16 dialog, int16 keyword) const;
	void buildDialogVisibleList(int16 dialog);
	void setDialogColors(int kind);
	void syncDialog(Common::Serializer &s, Dialog &dialog);

	// The inventory and the items lying in the scene.
	/** A registered item record (its number within the table and its animation loaded). */
	bool isValidInventoryItem(int16 item) const;
	int16 registerInventoryItem(const Common::String &pakName, int16 pakSlot, int16 frameList);
	void loadInventoryItemText(int16 item);
	int16 addInventoryItemCombination(int16 item1, int16 item2, int16 script);
	void removeInventoryItemCombination(int16 combination);
	/** The module script the two items start when used on each other; -1 when they do not combine. */
	int16 getInventoryCombinationScript(int16 item1, int16 item2) const;
	void addItemToInventory(int16 item);
	void removeItemFromInventory(int16 item);
	void clearInventoryItems();
	void unloadInventoryItems();
	void loadInventoryItemsAnimation(const Common::String &pakName, int16 pakSlot, int16 slotBaseIndex);
	/** The item picture to show: the first frame's element of `frameList`, -1 when the list has no frame. */
	int16 getInventoryItemElement(int16 item, int16 frameList) const;
	void updateInventoryItems();
	void handleInventoryInput();
	/** Moves the pointer by the pointer keys (arrows, Home, End, Page Up and Down); true when one was taken. */
	bool movePointerByKey(int keyCode);
	/** Shows the look text of the current item and waits, as the inventory does, until it is read. */
	void showInventoryLookText();
	int16 addSceneItem(int16 inventoryItem, int16 pathNode);
	void removeSceneItem(int16 inventoryItem);
	void clearSceneItemActors();
	int16 addItemZone(int16 sceneItem, int16 mouseCursor, const Common::String &pakName, int16 pakSlot,
	                  const Common::String &identifier);
	void syncInventory(Common::Serializer &s);
	/** The lip-synced face: its place, script and actor, its animation and its channels' progress. */
	void syncLipSync(Common::Serializer &s);
	void syncSceneItems(Common::Serializer &s);

	// Screen texts.
	int16 addActorScreenText(int16 actorIndex, int16 textCacheSlot, Common::String &identifier);
	int16 addLooseScreenText(int16 x, int16 y, int16 textCacheSlot, Common::String &identifier);
	int16 addCenteredScreenText(int16 textCacheSlot, Common::String &identifier);
	void addScreenText(ScreenText *text, int16 textCacheSlot, Common::String &identifier);
	void setupScreenText(ScreenText *text, const TextResource *resource, int16 page);
	void unloadScreenText(int16 index);
	void unloadScreenTexts();
	void updateScreenTexts();
	void advanceScreenTexts();
	bool isScreenTextUsed(int16 index) const;
	void syncScreenText(Common::Serializer &s, ScreenText &text);

	// The script machine.
	void clearScriptPrograms();
	void clearScriptProgram(int16 program);
	void loadScriptProgram(const Common::String &pakName, int16 pakSlot, int16 program);
	void unloadScriptProgram(int16 program);
	bool isScriptIndexValid(int16 program, int16 script) const;
	void startScript(int16 program, int16 script);
	void stopScriptProgram(int16 program);
	void startLocalScript(int16 script);
	void stopLocalScript(int16 script);
	void runInitScript(int16 program);
	void runScripts(int16 program);
	void runCurrentScript();
	/** Ends one script and what it waited for. */
	void stopOneScript(Script &script);
	/** The actor walks or has an animation to finish. */
	bool isActorBusy(int16 actor) const;
	bool isEnterSceneScriptFinished();

	// Scenes and modules.
	void gotoScene(int16 module, int16 scene);
	void checkForSceneChange();
	void enterScene(int16 module, int16 scene);
	void leaveScene();
	void setEnterSceneScript(int16 program, int16 script);
	void setLeaveSceneScript(int16 program, int16 script);
	bool isLeaveSceneScriptFinished();
	/** True when no such script is set or it has stopped; a stopped one is then forgotten (`script` = -1). */
	bool hasScriptEnded(int16 program, int16 &script);
	void updateModuleScript();

	// Background, camera and palette.
	void setBackground(const Common::String &pakName, int16 pakSlot, int16 param);
	void clearBackground(int16 param);
	void loadBackground(const Common::String &pakName, int16 pakSlot);
	void unloadBackground();
	void resetBackgroundValues();
	void deriveBackgroundValues();
	void updateCameraPosition(int16 x, int16 y);
	/** Copies the visible part of the picture into the game view (clears the screen without a picture). */
	void drawBackgroundView();
	void updateBackground(bool force);
	void setPalette(const Common::String &pakName, int16 pakSlot);

	// Frames.
	/** Restarts the frame clock after a loaded game: the next frame has a delta of 0. */
	void initFrameTime();
	void resetFrameValues();
	/** Measures the ticks since the previous frame into `_frameTicks`. */
	void updateFrameClock();
	/** One game frame: scripts, a queued movie, the scene change, the input. */
	void runGameFrame();
	/** Hands a palette changed during the frame to the host. */
	void uploadChangedPalette();
	/** The keys, the menu corner and the clicks a game frame answers. */
	void handleGameInput();
	/** Escape, F2, F3 and F4 during a game; true when one was taken. */
	bool handleGameHotKey(int keyCode);
	/** Arrow keys (with Shift they walk the main actor) and keypad 5; true when one was taken. */
	bool handleWalkKeys(int keyCode);
	/** A click in the scene at (x, y) in background coordinates, by the cursor shown. */
	void handleSceneClick(int16 x, int16 y, int buttons);
	void walkMainActorTo(int16 x, int16 y);
	// The composed frame and the camera.
	void setCameraFollowsActor(int16 actor);
	void updateCameraFollowing();
	void centerCameraOnFollowedActor();
	void updateScreen(bool force, int16 mouseX, int16 mouseY);
	/** False locks the player's input one level more, true unlocks one level. */
	void setUserInput(bool enable);
	/** The game is over: back to the main menu with the module left. */
	void death();
	void actorEntersScene(int16 module, int16 scene, int16 node, const Common::String &pakName, int16 pakSlot,
	                      int16 frameList, int16 script);
	void requestAutoSave(const Common::String &pakName, int16 pakSlot, const Common::String &textKey);
	void performAutoSave();

	// Palette tasks.
	/** Entries 0-239 of the work palette: `palette` blended towards (r, g, b) by `amount` of 255. */
	void blendPalette(const byte *palette, int16 r, int16 g, int16 b, int16 amount);
	void fadeInOutColor(const byte *palette, int16 direction, int16 r, int16 g, int16 b, int16 amount);
	/** The scene palette blended towards the fade's colour. */
	void blendFade(int16 amount);
	void startPaletteTask(int16 type, int16 value1, int16 value2, int16 value3);
	void updatePaletteTasks();
	void restorePaletteTasks();
	void restartPaletteTasks();
	void clearPaletteTasks();
	bool isFadeRunning() const;
	/** True while a mouse button is held. */
	bool waitForInput() const;

	/** Gives back the cache reference of `cacheSlot` unless it is -1, which it then becomes. */
	void releaseResource(int16 &cacheSlot);

	// Actors.
	bool isValidActor(int16 actor) const;
	/** A valid index of an actor record in use. */
	bool isActorInUse(int16 actor) const;
	int16 scaleFrameTicks(uint16 ticks) const;
	const AnimationFrame *getSpriteFrame(const ActorSprite &sprite, int16 frame) const;
	void calcAnimationFrameBounds(const AnimationResource *animation, int16 element, int16 &x1, int16 &y1, int16 &x2,
	                              int16 &y2) const;
	void updateSpriteBounds(ActorSprite &sprite);
	void setActorSpriteFrameListIndex(ActorSprite *sprite, int16 frameList, bool resetFrame);
	int16 loadActorAnimation(const Common::String &pakName, int16 pakSlot);
	void placeActorAnimation(int16 actor, int16 x, int16 y, int16 frameList);
	int16 addActor(const Common::String &pakName, int16 pakSlot, int16 frameList, int16 node, int16 x, int16 y);
	void cancelQueuedZoneAction();
	/** The actor's new animation placed at (x, y), its base, played once with no walk. */
	void restartActorAt(int16 actor, int16 frameList, int16 x, int16 y);
	void setActorAnimation(int16 actor, const Common::String &pakName, int16 pakSlot, int16 frameList, int16 node);
	void setActorAnimationAtPos(int16 actor, const Common::String &pakName, int16 pakSlot, int16 frameList, int16 x,
	                            int16 y);
	void setActorRandomFrameListIndex(int16 actor);
	void actorAnimation218A1(int16 actor, const Common::String &pakName, int16 pakSlot, int16 first, int16 last,
	                         int16 pauseMin, int16 pauseMax);
	void backupActorAnimation(int16 actor);
	void restoreActorAnimation(int16 actor);
	void setActorSpriteFrameListIndexIfIdle(int16 actor, int16 frameList);
	void actorPutAtPathNode(int16 actor, int16 node);
	void actorPutAtPos(int16 actor, int16 x, int16 y);
	int16 getActorX(int16 actor) const;
	int16 getActorY(int16 actor) const;
	void setActorFontColors(int16 actor, int16 inkColor, int16 outlineColor);
	void actorAssignPathWalker(int16 actor);
	void setMainActor(int16 actor);
	int16 addActorAltAnimation(const Common::String &pakName, int16 pakSlot);
	void unloadActorAltAnimation(int16 slot);
	void setActorAltAnimationAtPos(int16 actor, int16 slot, int16 frameList, int16 x, int16 y);
	void setActorAltAnimationAtNode(int16 actor, int16 slot, int16 frameList, int16 node);
	int16 addActorFrameSound(int16 actor, int16 sound, int16 volume, int16 frameList, int16 frame);
	void removeActorFrameSound(int16 slot);
	void setActorFrameSound(int16 slot, int16 sound, int16 volume);
	void clearActorFrameSounds();
	void clearActorFrameSoundsBySoundIndex(int16 sound);
	void clearActorFrameSoundsOf(int16 actor);
	void updateActorFrameSounds();
	void releasePathWalker(Actor &a);
	void clearActor(int16 actor);
	void clearActors();
	void unloadActors();
	/** After loading: links sprites to their animations; false when a saved frame list does not exist. */
	bool restoreActorSprites();

	// Walking and the actor update.
	bool isZoneActionPending() const;
	void faceWalkTarget(int16 actor);
	void standStill(int16 actor);
	void turnAtWalkEnd(int16 actor, const PathPoint &p);
	void applySpriteFrame(ActorSprite &s, int16 frame, bool move);
	bool countDownFrameTicks(ActorSprite &s);
	bool updateActorSpriteAnimation(int16 actor);
	void advanceWalkFrame(ActorSprite &s);
	bool updateActorSpriteWalking(int16 actor, int16 fromX, int16 fromY, int16 toX, int16 toY);
	bool updateActorSpriteWalkingPosition(ActorSprite *sprite, int16 fromX, int16 fromY, int16 toX, int16 toY);
	void endActorWalk(Actor &a);
	bool orderKeyWalk();
	void updateStandingActor(int16 index);
	void updateWalkingActor(int16 index);
	void updateActors();
	void actorWalkToPoint(int16 actor, int16 x, int16 y);
	void actorWalkToPathNode(int16 actor, int16 node);
	void resetActorPathWalk(int16 actor);
	void setActorDirection(int16 actor, int16 direction);
	void setActorLookInDirection(int16 actor);
	void actor21C78();
	void actor21C89();

	// Background objects, sprites and text colours.
	void setBackgroundObjects(const Common::String &pakName, int16 pakSlot);
	void unloadBackgroundObjects();
	void buildActorSpriteDrawQueue();
	void drawActorSprite(int16 cameraX, int16 cameraY, ActorSprite *sprite);
	void drawSprites(int16 cameraX, int16 cameraY);
	bool backupScreen();
	void restoreScreen(bool keep);
	void setDefaultTextDisplayColors();
	void setTextDisplayColor(int16 kind, int16 ink, int16 outline);

	// Zones and zone actions.
	bool isValidZone(int16 zone) const;
	bool isValidZoneAction(int16 action) const;
	int16 takeFreeZone(const Common::String *pakName, int16 pakSlot, const Common::String *identifier);
	int16 addZone(int16 x1, int16 y1, int16 x2, int16 y2, int16 mouseCursor, const Common::String *pakName,
	              int16 pakSlot, const Common::String *identifier);
	int16 addActorZone(int16 actor, int16 mouseCursor, const Common::String &pakName, int16 pakSlot,
	                   const Common::String &identifier);
	void freeZone(int16 zone);
	void removeZone(int16 zone);
	void clearActorZone(int16 actor);
	void clearZones();
	int16 addZoneAction(int16 zone, int16 type, int16 node, int16 script, int16 program, int16 module, int16 scene,
	                    int16 item);
	void clearZoneAction(int16 action);
	void clearZoneActions();
	void setZoneActionScript(int16 action, int16 script);
	bool isPointInZone(int16 x, int16 y, int16 zone) const;
	void clearTextStrip();
	void drawZoneDescription(int16 zone);
	void updateZones(int16 x, int16 y);
	void queueZoneAction(int16 source, const ZoneAction &action, int16 script);
	int16 checkZoneAction(int16 type);
	void checkQueuedZoneAction();

	// Settings panels.
	void loadDisplaySettings();
	void loadTextMusicSettings();
	void loadDisplaySettingsMenu();
	void updateDisplaySettingsMenu(int16 x, int16 y);
	void handleDisplaySettingsInput();
	void changeDisplaySetting(int16 delta);
	void closeDisplaySettingsMenu(bool apply);
	void loadTextMusicMenu();
	void updateTextMusicMenu(int16 x, int16 y);
	void handleTextMusicInput();
	void changeTextMusicSetting(int16 delta);
	void closeTextMusicMenu(bool apply);
	void loadVolumeMenu();
	void updateVolumeMenu(int16 x, int16 y);
	void handleVolumeInput();
	void applyVolumeSettings();
	void closeVolumeMenu(bool apply);
	void startVolumeTestSounds();
	void stopVolumeTestSounds();
	/** Draws a settings panel's picture and its labels at the given rows of `rects`. */
	void drawSettingsPanel(MenuPanel panel, int16 x, int16 y, const MenuRect *rects, const int *rows,
	                       const Common::Array<Common::String> &labels);

	// Save and load screen.
	struct SaveLoadEntry {
		int32 slot = 0;
		Common::String description;
		Common::String saveDate;
		Common::String saveTime;
	};
	static bool compareSaveLoadEntries(const SaveLoadEntry &a, const SaveLoadEntry &b);
	void openSaveLoadScreen(bool isSave);
	void loadSaveLoadEntries();
	void updateSaveLoadMenu(int16 x, int16 y);
	void handleSaveLoadInput();
	void confirmSaveLoadEntry();
	void moveSaveLoadSelection(int16 delta);
	int16 getSaveLoadTextWidth() const;
	void updateSaveLoadThumbnail();
	void dialogActionDeleteSave();
	void closeSaveLoadScreen();

	// Mouse cursors.
	void loadMouseCursors();
	void setMouseCursor(int16 element, AnimationResource *anim);
	void updateMouseCursor();
	/** The held item's cursor picture (its frame list + 1) as cursor 12. */
	void setItemMouseCursor(int16 item);
	void updateMouseCursorAnimation();
	void syncSoundSettings() override;

	char _languageLetter = 'E';
	Screen *_screen = nullptr;
	ResourceLoader *_resourceLoader = nullptr;
	ResourceManager *_resourceManager = nullptr;
	int16 _globalTextCacheSlot = -1;

	MidiPlayer *_midiPlayer = nullptr;
	bool _digitalMusic = true;
	SoundSlotTable *_soundSlots = nullptr;
	MusicSlotTable *_musicSlots = nullptr;
	TalkieSpeech *_talkie = nullptr;
	bool _speechMuted = false;
	bool _noSubtitles = false;

	// Script variables and the script machine.
	int16 _globalScriptVars[250] = {};
	int16 _moduleScriptVars[300] = {};
	int16 _prevScene = -1, _prevModule = -1;
	Dialog _dialogs[kDialogCount];
	int16 _currentDialog = -1;
	int16 _dialogHoverLine = -1;
	int16 _dialogMargin = 8;
	int16 _dialogHalfLineHeight = 0;
	int16 _dialogRect[4] = {};
	int16 _dialogVisibleKeywords[kVisibleKeywordCount] = {};
	int16 _dialogVisibleCount = 0;
	int16 _dialogWidestKeyword = 0;
	int16 _dialogLineHeight = 0;
	bool _dialogRunning = false;
	/** The keyword chosen (under the pointer while open); -1 none, -2 the dialog had no keyword. */
	int16 _dialogSelectedKeyword = -1;
	bool _dialogClosedEmpty = false;
	int16 _interactionKind = 0;
	int16 _heldInventoryItem = -1;
	InventoryItem _inventoryItems[kInventoryItemCount];
	InventoryItemCombination _inventoryCombinations[kInventoryCombinationCount];
	SceneItem _sceneItems[kSceneItemCount];
	int16 _inventoryItemCount = 0;
	int16 _inventoryAnimCacheSlot = -1;
	int16 _inventorySlotBaseIndex = 0;
	int16 _inventorySlotElement = 0;
	int16 _inventoryCurrentItem = 0;
	int16 _inventoryHoverSlot = -1;
	bool _inventoryRebuildBoxes = false;
	bool _inventoryPointerReturn = false;
	/** The bar may open: off while an enter-scene or leave-scene script runs. */
	bool _inventoryEnabled = true;
	/** The pointer has been below the bar since it was last open. */
	bool _inventoryBarArmed = false;
	bool _inventoryLoopRunning = false;
	Common::RandomSource _rnd{"brimlock"};
	ScriptOpcodes *_scriptOpcodes = nullptr;
	ScriptProgram _scriptPrograms[kScriptProgramCount];
	int16 _curScriptProgramIndex = 0;
	Script *_curScript = nullptr;
	int16 _curScriptIndex = 0;
	uint8 _scriptContinueFlag = 0;
	/** The step just run will run the same instruction again (it waits for something that cannot change now). */
	bool _scriptRetried = false;
	int16 _enterSceneScriptProgram = -1, _enterSceneScriptIndex = -1;
	int16 _leaveSceneScriptProgram = -1, _leaveSceneScriptIndex = -1;
	/** Engine ticks since the previous frame. */
	int32 _frameTicks = 0;
	uint32 _lastFrameTicks = 0, _lastInputTicks = 0;
	bool _sceneActive = false;
	int16 _backgroundCacheSlot = -1;
	PictureResource *_backgroundPicture = nullptr;
	int16 _backgroundWidth = 0, _backgroundHeight = 0;
	bool _backgroundIsSmall = false, _backgroundScrollable = false;
	int16 _backgroundScreenX = 0, _backgroundScreenY = 82;
	int16 _backgroundVisibleWidth = 0, _backgroundVisibleHeight = 0;
	int16 _cameraX = 0, _cameraY = 0;
	bool _cameraLocked = false;
	int16 _backgroundParam = 0;
	byte _palette[768] = {};
	bool _paletteChanged = false, _basePaletteLoaded = false, _paletteLoaded = false;
	/** The scene's first frame takes no input. */
	bool _sceneInputReady = false;

	// Settings.
	bool _scrolling = true;
	int32 _standbyTicks = 6000;
	int16 _animationSpeed = 100;
	bool _dialogAutoEnd = false;

	int8 _displayMenuSelection = 0;
	bool _displayMenuScrolling = true;
	int16 _displayMenuStandbyMinutes = 1;
	int16 _displayMenuSpeedIndex = 5;
	Common::Array<Common::String> _displayMenuLabels;
	int8 _textMusicMenuSelection = 0;
	int16 _textMusicMenuSpeechMode = 2;
	bool _textMusicMenuAutoEnd = false;
	bool _textMusicMenuDigitalMusic = true;
	Common::Array<Common::String> _textMusicMenuLabels;
	int8 _volumeMenuSelection = 0;
	int16 _volumeMenuLevels[3] = {};
	bool _volumeMenuEnabled[3] = {};
	Common::Array<Common::String> _volumeMenuLabels;
	int16 _volumeTestCacheSlots[3] = {-1, -1, -1};
	Audio::SoundHandle _volumeTestHandles[3];

	// Save and load screen.
	Common::Array<SaveLoadEntry> _saveLoadEntries;
	Common::Array<Common::String> _saveLoadLabels;
	bool _saveLoadIsSave = false;
	bool _saveLoadFromGame = false;
	int16 _saveLoadSelection = 0;
	int16 _saveLoadTopRow = 0;
	bool _saveLoadEditing = false;
	Common::String _saveLoadEditText;
	int16 _saveLoadTextScroll = 0;
	int16 _saveLoadCaretTimer = 10;
	bool _saveLoadCaretBlink = false;
	int16 _saveLoadThumbnailEntry = -1;
	Common::Array<byte> _saveLoadThumbnail;
	uint32 _saveLoadLastClickTicks = 0;
	int16 _saveLoadLastClickRow = -1;

	// Cursors.
	MouseCursor _mouseCursors[kMouseCursorCount];
	int16 _cursorNumber = -1;
	int16 _mouseCursorItem = -1;
	bool _menuCursorActive = false;
	int16 _menuCursorNumber = -1;
	/** The hovered zone asks for `_zoneCursor`. */
	bool _zoneCursorRequested = false;
	int16 _zoneCursor = 0;
	int16 _animatedMouseCursor = -1;
	int16 _cursorAnimCacheSlot = -1;
	int16 _cursorAnimFrameList = 0;
	int16 _cursorAnimFrameCount = 0;
	int16 _cursorAnimFrame = 0;
	uint32 _cursorAnimTicks = 0;
	int16 _cursorAnimFrameTicks = 0;

	ClickBoxTable _clickBoxes;

	// The scene's world.
	PathSystem *_pathSystem = nullptr;
	Actor _actors[kActorCount];
	ActorSprite _actorSprites[kActorCount];
	PathWalker _pathWalkers[kPathWalkerCount];
	AltActorAnimation _altActorAnimations[kAltActorAnimationCount];
	ActorFrameSound _actorFrameSounds[kActorFrameSoundCount];
	int16 _actorFrameSoundCount = 0;
	int16 _mainActorIndex = -1;
	uint8 _mainActorValid = 0;
	uint8 _actorsInitialized = 0;
	/** Ticks the animations advance this frame. */
	int32 _animationFrameTicks = 0;
	bool _keyWalkActive = false;
	int _keyWalkKey = 0;
	bool _keyWalkStarted = false;
	uint8 _savedWalkValid = 0;
	ZoneAction _savedZoneAction;
	int16 _savedWalkTargetX = 0, _savedWalkTargetY = 0;
	int16 _savedWalkStepX = 0, _savedWalkStepY = 0;
	int16 _cameraFollowActorIndex = -1;
	int16 _cameraFollowOffsetX = 0, _cameraFollowOffsetY = 0;
	bool _cameraCenterPending = false;
	bool _updateDirtyRectsFlag = true;
	int16 _userInputLockCount = 0;
	ScreenText _screenTexts[kScreenTextCount];
	/** A screen text waits to be read. */
	bool _screenTextActive = false;
	/** The text added last is spoken. */
	bool _screenTextHasSpeech = false;
	/** A spoken page is over and may end by itself. */
	bool _screenTextAutoAdvance = false;
	/** The inventory shows an item's description. */
	bool _inventoryTextShown = false;
	bool _autoSaveRequested = false;
	PaletteTask _paletteTasks[kPaletteTaskCount];
	int16 _fadeInterval = 1;
	int16 _fadeProgress = 0;
	int16 _alarmLevel = 10;
	int16 _alarmStep = 15;
	Common::String _autoSavePakName;
	int16 _autoSavePakSlot = -1;
	Common::String _autoSaveTextKey;

	BackgroundObject _backgroundObjects[kBackgroundObjectCount];
	int16 _backgroundObjectsCacheSlot = -1;
	Common::Array<BackgroundObject *> _backgroundObjectDrawList;
	Common::Array<ActorSprite *> _actorSpriteDrawQueue;
	Graphics::Surface _backupSurface;
	bool _screenBackedUp = false;
	TextDisplayColor _textDisplayColors[kTextDisplayColorCount];

	Zone _zones[kZoneCount];
	ZoneAction _zoneActions[kZoneActionCount];
	int16 _hoveredZoneIndex = -1;
	ZoneAction _queuedZoneAction;
	int16 _fallbackZoneActionIndex = -1;
	bool _mainActorFacesPointer = false;
	bool _zoneDescriptionShown = false;

	byte _basePalette[768] = {};
	Common::String _muxFilename;
	bool _muxClearScreenBefore = false;
	bool _muxClearScreenAfter = false;
	bool _muxPending = false;
	bool _muxPlaying = false;
	bool _muxInterrupted = false;
	int _introKeyCode = 0;
	int _introKeyMatches = 0;
	bool _screensaverRunning = false;
	/** The start-up menu has not yet given way to a game frame: its idle time starts the screensaver. */
	bool _screensaverInMenu = true;
	bool _menuPaused = false;
	bool _gameJustLoaded = false;
	/** The saved game being loaded holds something this engine cannot restore. */
	bool _saveStreamRefused = false;
	bool _waitReleaseKeys = false;
	bool _waitReleaseButtons = false;
	int _keyCode = 0;
	/** The character of the last key, as typed (0 for none). */
	int _keyAscii = 0;
	/** Buttons down: bit 0 left, bit 1 right. */
	int _buttons = 0;
	/** Buttons pressed and released within one poll: they go from `_buttons` at the next poll. */
	int _mouseButtonsReleased = 0;
	/** The host key code of the key down (0 none), whatever `_keyCode` made of it. */
	int _keyHostCode = 0;
	/** The key went down and up within one poll: it is cleared at the next poll. */
	bool _keyReleasePending = false;
	bool _shiftHeld = false;
	int16 _mouseX = 0;
	int16 _mouseY = 0;

	Font _fonts[4];
	int16 _activeFont = -1;
	int16 _menuFontIndex = -1;
	int16 _defaultFontIndex = -1;

	// Scene and module requests (the game runtime acts on them).
	int16 _currentModule = -1, _currentScene = -1, _nextModule = -1, _nextScene = -1;
	bool _moduleScriptRunning = false;

	// Menu state.
	bool _menuActive = false;
	bool _gameStarted = false;
	bool _quitRequested = false;
	int8 _menuIndex = kMenuMain;
	Graphics::Surface *_menuBackgroundSurface = nullptr;
	bool _menuBackgroundSaved = false;
	int16 _menuPanelCacheSlots[kMenuPanelCount];
	Common::Array<Common::String> _mainMenuLabels;
	Common::Array<bool> _mainMenuItemEnabled;
	int8 _mainMenuSelection = 1;
	Common::Array<Common::String> _optionsMenuLabels;
	int8 _optionsMenuSelection = 0;
	bool _optionsMenuFromGame = false;
	typedef void (BrimlockEngine::*MenuUpdateProc)(int16 x, int16 y);
	MenuUpdateProc menuUpdateProcs[kMenuPanelCount] = {};
	PauseToken _pauseToken;

	bool _dialogMenuOpen = false;
	int8 _dialogMenuSelection = 0;
	Common::String _dialogMenuTitle;
	Common::Array<Common::String> _dialogMenuLines;
	Common::Array<Common::String> _dialogMenuButtons;
	int32 _dialogMenuPanel = kMenuMessageBox1;
	AnimationResource *_dialogMenuPanelAnim = nullptr;
	void (BrimlockEngine::*_dialogMenuCallback)() = nullptr;

private:
	const ADGameDescription *_gameDescription;
};

} // namespace Brimlock

#endif
