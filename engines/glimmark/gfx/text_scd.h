#ifndef GLIMMARK_TEXT_SCD_H
#define GLIMMARK_TEXT_SCD_H

#include "common/types.h"

#include <vector>

namespace Glimmark {

class Animator;

/** Prints the game's texts glyph by glyph into the animator's text buffer. */
class TextRenderer {
public:
	static TextRenderer *createSegaTextRenderer(Animator *animator);
	virtual ~TextRenderer() = default;

	virtual void setFont(const uint8 *data, uint32 size) = 0;
	virtual void setCharWidthTable(const uint8 *data, uint32 size) = 0;
	virtual void enqueuePrintJob(const uint8 *text) = 0;
	virtual void setPrintDelay(uint16 delay) = 0;
	virtual void draw() = 0;
	virtual void reset() = 0;
	virtual bool needsPrint() const = 0;
};

class TextRenderer_SCD : public TextRenderer {
public:
	/** The longest text a job copies; a longer one is cut there. */
	static const uint32 kMaxText = 0x1000;
	static const int kBufferWidth = 256;
	static const int kBufferHeight = 64;

	explicit TextRenderer_SCD(Animator *animator) : _animator(animator) {}

	void setFont(const uint8 *data, uint32 size) override;
	void setCharWidthTable(const uint8 *data, uint32 size) override;
	void enqueuePrintJob(const uint8 *text) override;
	void setPrintDelay(uint16 delay) override { _delay = delay; }
	void draw() override;
	void reset() override;
	bool needsPrint() const override { return _active; }

	bool waiting() const { return _waiting; }
	uint16 x() const { return _x; }
	uint16 y() const { return _y; }

private:
	void drawGlyph(uint16 glyph);
	uint8 next() { return _text[_pos++]; }

	bool _active = false;
	bool _waiting = false;
	uint16 _x = 0;
	uint16 _y = 0;
	bool _fixedPitch = false;
	uint16 _delay = 0;
	uint16 _delayCounter = 0;
	uint8 _color = 0;
	/** The job's own copy of its text, so that a reload of the game's data frees nothing under it. */
	std::vector<uint8> _text;
	uint32 _pos = 0;
	Animator *_animator;
	const uint8 *_font = nullptr;
	uint32 _fontSize = 0;
	const uint8 *_widths = nullptr;
	uint32 _widthsSize = 0;
};

} // namespace Glimmark

#endif
