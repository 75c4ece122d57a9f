#ifndef GLIMMARK_GRAPHICS_H
#define GLIMMARK_GRAPHICS_H

#include "common/language.h"
#include "common/types.h"
#include "graphics/pixelformat.h"

#include "resources/resource.h"

#include <vector>

class OSystem;

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Glimmark {

class Animator_SCD;
class Palette;
class TextRenderer;
class TransitionManager;
class SoundEngine;
struct SaveInfo;
struct VMInfo;

/**
 * Pictures of the game: the frame buffer the animator draws into, the
 * graphics variables that script, queue and scenes share with it, and the
 * frame counter. Each frame is built, presented and counted by nextFrame().
 */
class GraphicsEngine {
public:
	/** The 13 graphics variables and the frame counter. */
	struct GfxState {
		explicit GfxState(const VMInfo &info) : vmInfo(info) {}
		uint8 getVar(uint8 var) const;
		void setVar(uint8 var, uint8 value);
		void setFlag(uint8 var, uint8 flag) { setVar(var, getVar(var) | flag); }
		bool testFlag(uint8 var, uint8 flag) const { return getVar(var) & flag; }
		void clearFlag(uint8 var, uint8 flag) { setVar(var, getVar(var) & ~flag); }

		uint8 vars[13] = {};
		uint16 frameCounter = 0;
		const VMInfo &vmInfo;
	};

	/** An 8-bit cursor image: 0xFF on the shape, 0 (transparent) elsewhere. */
	struct MouseCursor {
		uint8 width = 0;
		uint8 height = 0;
		uint8 hotspotX = 0;
		uint8 hotspotY = 0;
		std::vector<byte> pixels;
	};
	/** Cursor types: the small cross, the gun sight; any other value shows none. */
	enum MouseCursorType : uint8 { kCursorCross = 0, kCursorSight = 1, kCursorNone = 0xFF };

	static const int kScreenWidth = 256;
	static const int kScreenHeight = 224;

	GraphicsEngine(const Graphics::PixelFormat *pxf, OSystem *system, Common::Platform platform, const VMInfo &vmInfo,
	               SoundEngine *sound, bool aspectRatioCorrection);
	~GraphicsEngine();
	GraphicsEngine(const GraphicsEngine &) = delete;
	GraphicsEngine &operator=(const GraphicsEngine &) = delete;

	void nextFrame();
	/** One frame of the boot logo; the next state, -1 when the logo has ended. */
	int displayBootLogoFrame(int state);

	void reset(int bits);
	/** Scroll, transition and line-scroll commands of the transition manager. */
	void transitionCommand(int command);
	/** Selectors 0-3 set a scroll layer's speed, 4-7 a single step of layer selector & 3. */
	void setScrollStep(int selector, int16 value);
	bool transitionStateBusy() const;
	bool isVerbsTabActive() const;
	TransitionManager *transitionManager() const { return _transition; }
	bool busy(int kind) const;
	uint16 frameCount() const { return _state.frameCounter; }
	uint8 getVar(uint8 var) const { return _state.getVar(var); }
	void setVar(uint8 var, uint8 value) { _state.setVar(var, value); }

	/** Runs setup script `index` of a module's graphics-setup table. */
	void runScript(ResourcePointer table, int index);
	/** Queues the palette event record at `record`. */
	void enqueuePaletteEvent(ResourcePointer record);
	Palette *palette() const { return _palette; }

	void enqueueDrawCommands(ResourcePointer list);
	void initAnimations(ResourcePointer data, uint16 length, bool flag);
	/** Empties the text field and the text renderer. */
	void resetTextFields();
	void setTextFont(const uint8 *font, uint32 fontSize, const uint8 *widths, uint32 widthsSize);
	void updateText();
	void printText(const uint8 *text);
	void setTextPrintDelay(uint16 delay);
	bool isTextInQueue() const;
	void clearTextInputLine();
	void setAnimGroupParameter(uint8 obj, int param, int value);
	uint8 getAnimScriptByte(uint8 obj, uint16 offset) const;
	void animCopySpec(uint8 src, uint8 dst);
	void clearAnimParameterFlags(uint8 obj, int param, int bits);
	bool testAnimParameterFlags(uint8 obj, int param, int bits) const;
	void updateSaveLoadDialog(const SaveInfo &info);
	void updateAnimations();
	void setAnimParameter(uint8 obj, int param, int value);
	int getAnimParameter(uint8 obj, int param) const;
	Animator_SCD *animator() const { return _animator; }
	TextRenderer *textRenderer() const { return _text; }

	void toggleMouseCursor(uint8 type);
	const MouseCursor &mouseCursor(int type) const { return _cursors[type]; }
	uint8 cursorBrightness() const { return _cursorBrightness; }

	int screenWidth() const { return kScreenWidth; }
	int screenHeight() const { return kScreenHeight; }
	int realScreenWidth() const;
	int realScreenHeight() const;

	/** The graphics section of a save; false on load when the bytes are not one. */
	void saveState(Common::WriteStream &out, uint16 flags) const;
	bool loadState(Common::SeekableReadStream &in, uint16 flags);
	/** After a load has rebuilt the scene: applies what loadState kept and shows the colours again. */
	void postLoadProcess();
	uint8 getVerbAreaType() const { return _verbAreaType; }
	/** Bytes of one saved animation record. */
	static const uint32 kAnimRecordSize = 29;
	static const int kAnimObjects = 64;

private:
	/** Copies the frame buffer to the host screen and shows it. */
	void present();
	void createMouseCursors(bool lightGunSight);
	/** Pulses the cross's colour once a frame, and hides it when it has run down. */
	void updateMouseCursorPalette(bool force);
	void restoreDefaults();
	void restoreDefaultsExt();
	/** The status byte a save keeps for object `obj`. */
	uint8 animSaveStatus(uint8 obj) const;
	void writeAnimRecord(Common::WriteStream &out, uint8 obj) const;
	void applyAnimRecord(uint8 obj, const byte *record);

	GfxState _state;
	OSystem *_system;
	Palette *_palette = nullptr;
	Animator_SCD *_animator = nullptr;
	TransitionManager *_transition = nullptr;
	TextRenderer *_text = nullptr;
	int _bytesPerPixel;
	std::vector<byte> _screen;
	uint8 _verbAreaType = 0;
	/** One saved status byte per animation object. */
	uint8 _animSaveLoadData[kAnimObjects] = {};
	/** The animation records of the last load, until postLoadProcess. */
	std::vector<byte> _loadedAnimRecords;
	bool _postLoad = false;
	MouseCursor _cursors[2];
	uint8 _cursorFloor = 0;
	uint8 _cursorType = kCursorNone;
	uint8 _cursorBrightness = 0;
	/** 0 until a cursor is chosen: no cursor shown, nothing to pulse or hide. */
	int8 _cursorStep = 0;
};

} // namespace Glimmark

#endif
