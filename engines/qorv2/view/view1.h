#ifndef QORV2_VIEW_VIEW1_H
#define QORV2_VIEW_VIEW1_H

// The game view: the scene's characters, the shown inventory, the boxes on
// screen, the overlay texts and the panel flags that the scripts read and
// write; its tick resumes waiting scripts; it composes every frame and
// answers the player's input.

#include "common/array.h"
#include "common/rect.h"
#include "common/str.h"
#include "graphics/managed_surface.h"
#include "graphics/palette.h"

#include "resources/picture.h"
#include "text.h"
#include "script/executor.h"
#include "view/events.h"

#include <memory>

namespace Qorv2 {

class ActionBar;
class Character;
class GameObject;
class Qorv2Engine;

/** The first of `count` rectangles holding `p` (left and top inclusive), or -1. */
int hitRect(const Common::Rect *rects, uint count, const Common::Point &p);

/** The shaded colour of `colour` at `shade` over `background` (the full table, or only colours 192 and up). */
byte applyShadingTable(const Common::Array<byte> &table, byte colour, int shade, byte background, bool full);

class View1 : public UIElement {
public:
	static constexpr uint kMaxOverlayTexts = 10;
	enum UiPanelState : uint16 {
		kUiPanelNone = 0,
		kUiPanelMainMenu = 1,
		kUiPanelInventory = 2,
		kUiPanelContainer = 3,
		kUiPanelSaveLoad = 4
	};
	enum : uint32 { kBorderEdgeNone = 0x1010, kBorderEdgeDark = 0x1011, kBorderEdgeLight = 0x1012 };
	struct BorderStyle {
		uint32 outline, topLeft, bottomRight;
	};
	static const BorderStyle kBorderRaised;
	static const BorderStyle kBorderPressed;

	/** A text placed by a script over the scene. */
	struct OverlayTextEntry {
		int16 x = 0;
		int16 y = 0;
		byte align = 0;
		Common::String text;
	};

	explicit View1(Qorv2Engine *engine);
	~View1() override;

	/**
	 * One game tick: enters the scene on the first, fades the music, and
	 * resumes the script pass when the wait it is blocked on has ended.
	 */
	bool tick() override;
	/** Composes the frame without advancing anything. */
	void draw() override;
	bool msgFocus(const FocusMessage &) override { return true; }
	bool msgKeypress(const KeypressMessage &msg) override;
	bool msgMouseDown(const MouseDownMessage &msg) override;
	bool msgMouseUp(const MouseUpMessage &msg) override;
	bool msgAction(const ActionMessage &msg) override;
	bool msgMouseMove(const MouseMoveMessage &msg) override;

	// ---- the scene frame ---------------------------------------------------------
	/** The view's area of the screen, or null while there is no screen. */
	Graphics::ManagedSurface *screenSurface();
	/** One frame: background, background animations, objects, texts, boxes; `advance` steps the world. */
	void drawSceneFrame(bool advance);
	/** The object pass: updates (with `advance`) and, with a surface, draws the scene's objects. */
	void drawAllCharacters(Graphics::ManagedSurface *surface, bool advance);
	/**
	 * Sets the object's refresh rectangle from where it was last drawn and, with a surface, repaints the
	 * background there; a rectangle off the background or larger than 400 x 300 is forgotten instead.
	 */
	void restoreObjectBackground(GameObject &o, Graphics::ManagedSurface *surface);
	/** Sorts entries first to last of `_sortedObjects` by the objects' y. */
	void buildSortedObjectList(int first, int last);
	void drawBackgroundAnimations(Graphics::ManagedSurface &surface);
	/** The tooltip of the panel button (and inventory item) under the mouse. */
	void drawTooltips(Graphics::ManagedSurface &s, const Common::Point &mouse);
	/** The "." beside the dialogue choice under the mouse. */
	void drawChoiceMarker(Graphics::ManagedSurface &s, const Common::Point &mouse);
	/** Fills `_sortedObjects` with the scene's shown objects in drawing order. */
	void collectSceneObjects();
	/** The lowest row (exclusive) images may cover: the top of the panel, or the screen's height. */
	int gameAreaBottom() const;
	void flushPendingCharacterDeletes();

	// ---- sprites -------------------------------------------------------------------
	void drawSprite(int16 x, int16 y, uint16 width, uint16 height, const byte *pixels, Graphics::ManagedSurface &s,
	                bool mirrored, bool clipToGameArea, uint8 depth, bool useDepth);
	void drawSprite(int16 x, int16 y, const AnimFrame &sprite, Graphics::ManagedSurface &s, bool mirrored,
	                bool clipToGameArea, uint8 depth, bool useDepth);
	void drawSpriteScaled(int shade, uint8 depth, int16 x, int16 y, uint16 width, uint16 height, const byte *pixels,
	                      Graphics::ManagedSurface &s, bool full);
	/**
	 * Draws scaled by `scale` percent. The step accumulators are 16-bit signed: a scale above 32,667 could
	 * never be reached, so such an image is not drawn (rather than drawn without end); nor is one of scale 0.
	 */
	void drawSpriteTransparent(int shade, uint8 depth, uint16 scale, int16 x, int16 y, uint16 width, uint16 height,
	                           const byte *pixels, Graphics::ManagedSurface &s, bool full);
	void drawSpriteClipped(uint16 x, uint16 y, const Common::Rect &clip, uint16 width, uint16 height,
	                       const byte *pixels, Graphics::ManagedSurface &s);
	void drawDarkRectangle(Graphics::ManagedSurface &s, uint16 x, uint16 y, uint16 width, uint16 height);
	/** `sprite` scaled to fit `box` shrunk by `margin` on every side, centred, its aspect kept. */
	void drawSpriteFitted(const Common::Rect &box, const AnimFrame &sprite, Graphics::ManagedSurface &s,
	                      uint16 margin);

	// ---- palette, fades and the cursor ---------------------------------------------------
	void setViewPaletteSafely(const Graphics::Palette &palette);
	/** Installs the cursor image of the current mode, coloured by `palette` (null: the working palette). */
	void updateCursor(const Graphics::Palette *palette);
	/** Blocking fade of the 6-bit `palette` to black. */
	void fadePaletteToBlack(int speed, const Graphics::Palette &palette);
	void startFadeToBlack(int speed);
	/** Blocking fade of the current scene in from black. */
	void startFadingWithSpeed(int speed);
	void startFading(int speed) { startFadingWithSpeed(speed); }
	/** A hard cut to the working palette over a cleared view. */
	void instantSceneCut();
	/** Draws the view and shows it at once. */
	void presentFrame();

	// ---- texts, borders and boxes -----------------------------------------------------
	void drawOverlayTextEntries(Graphics::ManagedSurface &s);
	void renderStringWithFontTo(int x, int y, const Common::String &text, const GlyphData *glyphs, uint16 count,
	                            Graphics::ManagedSurface &s, bool warn);
	void renderString(int x, int y, const Common::String &text, Graphics::ManagedSurface &s);
	/** Line height, width and height margins and the inset of text boxes. */
	struct TextBoxMetrics {
		int lineHeight, widthMargin, heightMargin, inset;
	};
	TextBoxMetrics textBoxMetrics() const;
	Common::Point textBoxSize(const Common::Array<Common::String> &lines) const;
	/** Colour A, B, C or D (`k` 0-3) of the Amiga text-box outline: the Info record's pen, else the default. */
	byte amigaFrameColour(uint k) const;
	void drawBorderHighlight(const Common::Point &p, int16 length, uint32 id, bool vertical,
	                         Graphics::ManagedSurface &s);
	void drawBorderSide(const Common::Point &pos, const Common::Point &size, Graphics::ManagedSurface &s);
	void drawNinePatchBorder(const Common::Point &pos, const Common::Point &size, const BorderStyle &style,
	                         bool darken, bool sides, Graphics::ManagedSurface &s);
	void drawBorder(const Common::Point &pos, const Common::Point &size, Graphics::ManagedSurface &s);
	void showStringBox(const Common::Array<Common::String> &lines, Graphics::ManagedSurface &s);
	void drawCurrentSpeaker(Graphics::ManagedSurface &s);
	bool handleDialogueChoiceClick(int clickY, int clickX);
	void triggerDialogueChoice(uint choice);
	void handleTextBoxInput();
	void dismissDialoguePanel();

	// ---- input ---------------------------------------------------------------------
	bool handleInput(const MouseDownMessage &msg);
	bool handlePanelRelease(const MouseUpMessage &msg);
	/** The interaction-target id of the frontmost object at `p`, or 0. */
	uint16 getHitObjectID(const Common::Point &p);
	void walkToScreenPosition(const Common::Point &p);
	/** The next cursor mode for a right click or 'n' with a persistent bar: nothing held, the bar's verb follows. */
	void cycleCursorMode();
	/** The first row below the game area. */
	int actionBarTopY() const;
	/** Whether the action bar or the panel is to be shown and to take input now. */
	bool shouldShowActionBar() const;
	/** Creates the action bar when the game has one and sizes the view to the screen. */
	void ensureActionBar();

	// ---- characters ------------------------------------------------------------
	/** The scene character of object `index` (from the lookup table), or null. */
	Character *getCharacterByIndex(uint16 index) const;
	/** The position of `character` in `_characters`, or -1. */
	int getCharacterArrayIndex(const Character *character) const;
	/** Fills `_characterLookup` from `_characters` (removed characters are left out). */
	void rebuildCharacterLookupTable();
	/** Takes `character` out of `_characters` and deletes it; the lookup table is rebuilt. */
	void deleteCharacter(Character *character);
	/** Hands the picked-up item to the actor of the running pickup. */
	void transferPickupTarget(GameObject *target);

	// ---- inventory ------------------------------------------------------------
	/** Shows `source`'s inventory: the objects it holds, in number order. */
	void setInventorySource(GameObject *source);
	void openInventory(GameObject *holder);
	/** Opens the game's own save and load panel. */
	void openOriginalSaveLoadPanel();
	void closeOriginalSaveLoadPanel();
	void drawOriginalSaveLoadPanel(Graphics::ManagedSurface &s);
	void handleOriginalSaveLoadClick(const Common::Point &pos);
	/** Opens the 3 x 3 main menu at `pos`, saving the cursor mode. */
	void openMainMenu(const Common::Point &pos);
	void closeMainMenu();
	void closeInventory();
	/** A left click while a panel is open. */
	bool handlePanelClick(const Common::Point &pos);
	void layoutActionBarButtons();
	void drawMainMenu(Graphics::ManagedSurface &s);
	bool handleActionBarClick(const Common::Point &pos);
	void drawInventory(Graphics::ManagedSurface &s);
	bool handleInventoryClick(const Common::Point &pos, bool container);
	GameObject *getClickedInventoryItem(const Common::Point &p) const;
	void transferInventoryItem(GameObject *item, GameObject *newHolder);
	/** The icon of an item (animation slot 20) as a new frame the caller deletes, or null. */
	AnimFrame *getInventoryIcon(const GameObject *object) const;
	/** Puts the icon of `item` into the UseInventory cursor image, when there is one and the table holds that image. */
	void setUseInventoryCursorImage(const GameObject *item);
	/** The protagonist changed (or a game was loaded): its inventory is the one shown. */
	void refreshProtagonistInventoryAfterLoad(uint16 protagonist);

	// ---- boxes, texts and screen requests ---------------------------------------
	void showSpeechAct(uint16 speaker, const Common::Array<Common::String> &lines, const Common::Point &pos,
	                   bool rightSide);
	void showDialogueChoice(uint16 speaker, const Common::Array<Common::Array<Common::String>> &choices,
	                        const Common::Point &pos, bool rightSide);
	void addOverlayTextEntry(const OverlayTextEntry &entry);
	void clearOverlayTextEntries();
	void openScriptActionBar(const Common::Point &pos, Script::MouseMode mode);

	// ---- the map ---------------------------------------------------------------
	/** Shows the first map picture, keeping the scene's palette and depth map aside. */
	void enterMapMode();
	/** A press while the map is shown: a region leads to another map picture, or back to the scene. */
	bool handleHelpClick(const Common::Point &pos);

private:
	/** Reads map picture `number` (1-based) into the view and the engine; false when there is none. */
	bool showMapPicture(uint number);
	void fadeMusic();
	/** Steps the speaker's portrait: talking while its ticks last, then silent. */
	void animatePortrait();
	/** Whether the pass's current wait has ended (and the executor was resumed). */
	bool completeScriptWait();
	bool walkWaitEnded(uint16 index);
	/** The repeat run a walk's arrival asked for, unless a wait holds the pass. */
	void repeatRun();
	/** Draws one object of the pass; false (after a script error) ends the pass. */
	bool drawObject(GameObject &object, Graphics::ManagedSurface &surface, bool advance);
	/** One fade step: the palette at `subtract`, shown for at least 16 ms; false on a quit request. */
	bool fadeStep(const Graphics::Palette &source, int subtract);
	void beginFade();
	void endFade(const Graphics::Palette &final);
	/** Sends a palette of 8-bit entries to the host. */
	void sendPalette(const Graphics::Palette &palette);
	void finishPanelCloseAfterRelease(uint16 closed);
	/** Writes a pixel after the Amiga line remap. */
	void putPixel(Graphics::ManagedSurface &s, int x, int y, byte colour);
	/** Whether (x, y) lies on the depth map with a value below `depth`. */
	bool depthAllows(int x, int y, uint8 depth) const;
	bool clipsToGameArea() const;

public:
	void closeScriptActionBar();
	bool hasPersistentActionBar() const;

	Qorv2Engine *_engine;
	std::unique_ptr<ActionBar> _actionBar;
	Common::Array<Character *> _characters;
	Character *_characterLookup[513] = {};
	Common::Array<GameObject *> _inventoryItems;
	GameObject *_inventorySource = nullptr;
	GameObject *_inventorySelection = nullptr;
	Script::MouseMode _savedCursorMode = Script::kMouseWalk;

	Common::Point _textBoxPos;
	Common::Array<Common::String> _stringBoxLines;
	bool _stringBoxVisible = false;
	bool _speechBoxVisible = false;
	bool _dialogueChoiceActive = false;
	uint16 _dialogueChoiceCount = 0;
	Character *_speaker = nullptr;
	Common::Point _portraitPos;
	bool _portraitRightSide = false;

	bool _sceneEntered = false;
	uint16 _viewMode = 0;
	uint16 _panelState = 0;
	uint16 _pendingPanelRequest = 0;
	bool _releaseGuard = false;
	uint16 _pressedPanelButton = 0;
	bool _paletteRefreshPending = false;
	int32 _fadeLevel = -1;
	bool _fadeActive = false;
	bool _mouseShownBeforeFade = false;
	uint16 _sortedObjectCount = 0;
	uint16 _sortedObjects[513] = {};
	Graphics::ManagedSurface _sceneBackground;
	Common::Array<Character *> _pendingCharacterDeletes;
	Common::Array<uint16> _choiceLineCounts;
	bool _speakerHasPortrait = false;
	int16 _portraitTalkTicks = 0;
	uint32 _paletteAnimTicks = 0;
	uint16 _hoverArea = 0;
	uint16 _hoverHotspot = 0;
	uint16 _inventoryScroll = 0;
	bool _mapRequested = false;
	Graphics::Palette _savedScenePalette{256};
	Graphics::ManagedSurface _savedDepthMap;
	uint32 _saveLoadPanelMode = 0;
	uint16 _saveLoadPage = 0;
	bool _saveLoadButton5Armed = false;
	bool _saveLoadButton6Armed = false;
	Common::String _saveLoadSlotTexts[30];
	Common::Rect _saveLoadPanelRect;
	Common::Rect _saveLoadButtonRects[7];
	uint16 _saveLoadCellWidth = 0, _saveLoadCellHeight = 0;
	Common::Rect _mainMenuRect;
	Common::Array<Common::Rect> _mainMenuButtonRects;
	Common::Rect _inventoryButtonRects[6];
	uint16 _inventoryGridX = 0, _inventoryGridY = 0, _inventoryCellWidth = 0, _inventoryCellHeight = 0;
	Common::Array<OverlayTextEntry> _overlayTextEntries;
};

} // namespace Qorv2

#endif
