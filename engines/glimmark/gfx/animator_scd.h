#ifndef GLIMMARK_ANIMATOR_SCD_H
#define GLIMMARK_ANIMATOR_SCD_H

#include "gfx/animator.h"
#include "gfx/graphics.h"
#include "graphics/sega_renderer.h"
#include "resources/resource.h"

#include <memory>
#include <vector>

namespace Glimmark {

struct SaveInfo;
class TransitionManager;

/** One thing that moves on screen, run by its animation script. */
struct AnimObject {
	uint16 active = 0;
	uint16 blinkMask = 0;
	uint16 drawFlags = 0;
	int32 x = 0;
	int32 y = 0;
	int32 speedX = 0;
	int32 speedY = 0;
	uint8 palette = 0;
	uint16 freeWord = 0;
	uint16 tileAttribute = 0;
	uint8 group = 0;
	uint32 syncTarget = 0;
	uint8 freeByte = 0;
	uint8 stateFlags = 0;
	uint8 catchUp = 0;
	uint8 loopCounter = 0;
	uint16 instruction = 0;
	int16 delay = 0;
	int16 freeSigned = 0;
	uint32 frameTable = 0;
	ResourcePointer block;
	ResourcePointer script;
	/** The current frame's sprite-piece list; empty when there is none. */
	ResourcePointer frame;
	bool hasFrame = false;
	uint16 freeFlag = 0;
	uint16 freeWords[2] = {};
	int32 effSpeedX = 0;
	int32 effSpeedY = 0;
	uint16 parent = 0;
	uint16 firstChild = 0;
	uint16 nextSibling = 0;
	uint8 controlFlags = 0;
	uint8 repeat = 0;
	uint8 number = 0;

	enum StateFlags : uint8 { kPaused = 1, kHidden = 2, kAudioWait = 4 };
	enum ControlFlags : uint8 { kProtected = 1, kScriptSignal = 2, kSpecial = 0x80 };

	void clear();
};

/** The animator of the console version: objects, scripts and the console picture. */
class Animator_SCD : public Animator, public Graphics::SegaRenderer::HINTClient {
public:
	static const int kDrawCommandSlots = 7;
	static const uint32 kWorkBufferSize = 0x10000;
	static const uint32 kTextBufferOffset = 0x6000;

	Animator_SCD(const Graphics::PixelFormat *pxf, GraphicsEngine::GfxState &state, Palette *palette,
	             SoundEngine *sound, bool aspectRatioCorrection);
	~Animator_SCD() override;
	Animator_SCD(const Animator_SCD &) = delete;
	Animator_SCD &operator=(const Animator_SCD &) = delete;

	bool enqueueDrawCommands(ResourcePointer &list) override;
	void clearDrawCommands() override;
	void initAnimations(ResourcePointer &data, uint16 length, bool flag) override;
	void linkAnimations(ResourcePointer &data, uint16 length) override;
	void clearAnimations(int keepProtected) override;
	uint8 *getTextRenderBuffer() override { return _workBuffer.data() + kTextBufferOffset; }
	void renderTextBuffer(uint16 first, uint8 count) override;
	void updateAnimations() override;
	void setAnimParameter(uint8 obj, int param, int32 value) override;
	void setAnimGroupParameter(uint8 obj, int param, int32 value) override;
	int32 getAnimParameter(uint8 obj, int param) const override;
	uint8 getAnimScriptByte(uint8 obj, uint16 offset) const override;
	void animCopySpec(uint8 src, uint8 dst) override;

	/** One frame of the boot logo sequence in `dest`; returns the next state, -1 at its end. */
	int drawBootLogoFrame(uint8 *dest, int state);
	/** Composes one frame and renders it into `dest`. */
	void updateScreen(uint8 *dest);
	/** Everything of updateScreen but the rendering: video memory as the frame will show it. */
	void composeFrame();
	void setPlaneMode(uint16 mode);
	void initData(ResourcePointer &list, uint8);
	void resetTextFields();
	void clearTextInputLine();
	/** Fills the slot rows of the save and load dialog's name table in bank 0. */
	void updateSaveLoadDialog(const SaveInfo &info);
	void hINTCallback(Graphics::SegaRenderer *sr) override;
	int realScreenWidth() const { return _realWidth; }
	int realScreenHeight() const { return _realHeight; }
	uint8 *workBuffer() { return _workBuffer.data(); }
	/** The transition manager whose scroll state and raster handlers each frame applies (not owned). */
	void setTransitionManager(TransitionManager *transition) { _transition = transition; }

	const AnimObject &object(uint8 obj) const { return _objects[obj]; }
	int busyDrawCommandSlots() const;
	Graphics::SegaRenderer *renderer() const { return _sr.get(); }

private:
	struct DrawCommandSlot {
		uint8 command = 0;
		uint8 step = 0;
		ResourcePointer list;
		uint32 position = 0;
	};

	AnimObject &checkedObject(uint8 obj, const char *what);
	/** Boot logo: image `index` decoded into the work buffer and uploaded to `addr`. */
	void uploadBootImage(int index, uint16 addr);
	/** Boot logo: console word `value` at every even address from `first` to `last`. */
	void fillBootWords(uint16 first, uint16 last, uint16 value);
	int bootLogoStep(int state);
	/** The frame table's entry for `frame`: the sprite-piece list the object shows. */
	void setFrame(AnimObject &a, uint8 frame);
	/** The 4 bytes of instruction `index` of the object's script. */
	ResourcePointer instructionAt(const AnimObject &a, uint16 index) const;
	void runScript(AnimObject &a);
	int runOpcode(AnimObject &a, uint8 opcode, const ResourcePointer &ins);
	/** Applies group operation `op` to `obj` (when `self`) and to all its descendants. */
	void groupOperation(uint8 obj, int op, int16 value, bool self);
	void applyGroupOperation(AnimObject &a, int op, int16 value);
	void enqueueFixedList(const uint8 *list, uint32 size);
	void reconfigPlanes();
	void loadGraphicsData();
	void executeDrawCommands();
	/** Runs one step of `slot`; true when the next slot runs in the same frame. */
	bool executeDrawCommand(DrawCommandSlot &slot);
	/** The bank range [offset, offset + length) checked against the work buffer. */
	uint8 *bankRange(uint32 bank, int32 offset, uint32 length);
	void decodeRecordSource(const ResourcePointer &rec, uint8 *bank, uint32 bankSpace);
	void drawAnimSprites();
	/** Applies the transition manager's scroll registers and raster settings of this frame. */
	void updateScrollState();
	void generateSpriteData(const AnimObject &a, uint32 &out, uint16 &link);

	GraphicsEngine::GfxState &_state;
	Palette *_palette;
	TransitionManager *_transition = nullptr;
	SoundEngine *_sound;
	std::unique_ptr<Graphics::SegaRenderer> _sr;
	std::vector<uint8> _workBuffer;
	uint8 _spriteBuffer[0x200] = {};
	ResourcePointer _gfxList;
	uint16 _loadDelay = 0;
	uint16 _clearRequests = 0;
	uint8 _layout = 1;
	uint8 _planeMode = 0;
	int _realWidth = GraphicsEngine::kScreenWidth;
	int _realHeight = GraphicsEngine::kScreenHeight;
	Graphics::SegaRenderer::HINTHandler _hINTHandler{this, &Graphics::SegaRenderer::HINTClient::hINTCallback};
	AnimObject _objects[kObjects];
	struct BootLogo {
		int32 counter = 0;
		int32 tick = 0;
		uint16 hScroll = 0;
		uint16 vScroll = 0;
		uint16 step = 0;
		/** The sequence's own sprite table; empty before its state 3 and after its end. */
		std::vector<uint8> sprites;
	} _boot;
	DrawCommandSlot _drawCommands[kDrawCommandSlots];
};

} // namespace Glimmark

#endif
