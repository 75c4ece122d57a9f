/*
 * Draws one line of Unicode text with FreeType into a 32-bit layer, placing glyphs the way the
 * Pillow library does. The constructor reads a font file out of a ZIP font archive into a
 * FontRecord, which owns the bytes, the FreeType library and the face built over those bytes.
 * drawLine sets the pixel size and lays the text out into glyph indexes, kerning and advances. It
 * then runs the shadow passes, an optional stroked outline pass and the text pass. Each pass
 * measures the line first and then blends each glyph's coverage bitmap with
 * renderPillowGlyphBitmapToSurface.
 */
#include "translation/hq_text_renderer.h"

#include "common/config-manager.h"
#include "common/fs.h"
#include "common/stream.h"
#include "common/zip-archive.h"
#include "graphics/freetype.h"

#include <cmath>
#include <memory>

namespace Olm {

namespace FT = Graphics::FreeType;

// The face reads its font from fontData, so these bytes must stay alive until the face is released
// in the destructor.
struct HighQualityTextRenderer::FontRecord {
	Common::Array<byte> fontData;
	FT_Library library = nullptr;
	FT_Face face = nullptr;
};

namespace {

/** One laid-out glyph; advance and kerning in 26.6 units. */
struct PillowGlyphInfo {
	uint32 glyphIndex;
	// Includes this glyph's kerning, so summing advances gives the pen position of the next glyph.
	// Kerning is kept apart as well, so the bitmap can be placed at the pen plus the kerning.
	int32 advance;
	int32 kerning;
};

typedef Common::Array<PillowGlyphInfo> GlyphLine;

struct MaskMetrics {
	int offsetX = 0;
	int offsetY = 0;
	int minX = 0;
	int maxY = 0;
	int width = 0;
	int height = 0;
};

// Adds half a pixel, then floors to whole pixels. For example, 95 (just under 1.5 px) gives 1, and
// 96 (1.5 px) gives 2.
int roundedPixels(FT_Pos value26_6) {
	return (int)((value26_6 + 32) >> 6);
}

int ascenderPixels(FT_Face face) {
	return roundedPixels(face->size->metrics.ascender);
}

/** The extents of a laid-out line, in whole pixels, as the Pillow library measures its text mask. */
bool getPillowTextMaskMetrics(FT_Face face, const GlyphLine &glyphs, int strokeWidth, FT_Int32 loadFlags,
                              MaskMetrics &metrics) {
	// An empty line returns true with all-zero metrics, which the draw passes treat as nothing to
	// draw.
	metrics = MaskMetrics();
	if (glyphs.empty())
		return true;
	// The bounds start at 0, so the measured box always takes in the pen origin and the baseline.
	int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
	FT_Pos pen = 0;
	for (const PillowGlyphInfo &glyph : glyphs) {
		const int px = roundedPixels(pen + glyph.kerning);
		pen += glyph.advance;
		const int advancePx = roundedPixels(pen);
		FT_Glyph outline = nullptr;
		if (FT::Load_Glyph(face, glyph.glyphIndex, loadFlags) != 0 || FT::Get_Glyph(face->glyph, &outline) != 0)
			return false;
		FT_BBox box;
		FT::Glyph_Get_CBox(outline, FT_GLYPH_BBOX_PIXELS, &box);
		FT::Done_Glyph(outline);
		// The rounded advance also widens xMax, so trailing spacing counts even for a glyph with
		// no ink.
		xMax = std::max(xMax, std::max(px + (int)box.xMax, advancePx));
		xMin = std::min(xMin, px + (int)box.xMin);
		yMin = std::min(yMin, (int)box.yMin);
		yMax = std::max(yMax, (int)box.yMax);
	}
	metrics.offsetX = (int)std::lround((double)(xMin - strokeWidth));
	metrics.offsetY = (int)std::lround((double)(ascenderPixels(face) - yMax - strokeWidth));
	metrics.minX = xMin;
	metrics.maxY = yMax;
	// The stroke widens both sides. For example, xMin -1, xMax 30 and stroke 2 give width 35.
	metrics.width = xMax - xMin + 2 * strokeWidth;
	metrics.height = yMax - yMin + 2 * strokeWidth;
	return true;
}

/** Blends one coverage bitmap into the RGBA layer; its top-left corner goes to (left, top). */
void renderPillowGlyphBitmapToSurface(Graphics::Surface &layer, const FT_Bitmap &bitmap, int left, int top,
                                      uint32 color) {
	byte r, g, b;
	// Only the RGB of the colour is used; the glyph coverage becomes the alpha.
	layer.format.colorToRGB(color, r, g, b);
	// Rows are stepped forward from buffer by the pitch's magnitude, whatever its sign.
	const int rowBytes = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
	// Rows and columns that fall outside the layer are skipped, so glyphs are clipped rather than
	// written out of bounds.
	for (int row = 0; row < (int)bitmap.rows; ++row) {
		const int ty = top + row;
		if (ty < 0 || ty >= layer.h)
			continue;
		const byte *coverageRow = bitmap.buffer + (size_t)row * rowBytes;
		byte *target = (byte *)layer.getBasePtr(0, ty);
		for (int column = 0; column < (int)bitmap.width; ++column) {
			const int tx = left + column;
			if (tx < 0 || tx >= layer.w)
				continue;
			byte coverage;
			// Mono bitmaps hold one bit per pixel, most significant bit first. For example, column
			// 10 tests bit mask 0x20 of byte 1, and a set bit counts as full coverage.
			if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
				coverage = (coverageRow[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
			else
				coverage = coverageRow[column];
			if (coverage == 0)
				continue;
			byte *px = target + 4 * tx;
			// A fully transparent target pixel takes the text colour with the coverage as its
			// alpha, with no blending.
			if (px[3] == 0) {
				px[0] = r;
				px[1] = g;
				px[2] = b;
				px[3] = coverage;
				continue;
			}
			// Otherwise, each colour channel mixes new and old by coverage, and the alpha becomes
			// coverage plus the remaining share of the old alpha. div255 with +128 rounds t/255.
			// For example, 255*200+128 gives 200.
			const uint32 inverse = 255u - coverage;
			auto div255 = [](uint32 t) { return (t + (t >> 8)) >> 8; };
			px[0] = (byte)div255(inverse * px[0] + (uint32)r * coverage + 128);
			px[1] = (byte)div255(inverse * px[1] + (uint32)g * coverage + 128);
			px[2] = (byte)div255(inverse * px[2] + (uint32)b * coverage + 128);
			px[3] = (byte)std::min<uint32>(255u, coverage + div255(inverse * px[3] + 128));
		}
	}
}

/** Where glyph `i`'s bitmap goes: the pen before it plus its kerning, rounded. */
int glyphColumn(int x, FT_Pos pen, const PillowGlyphInfo &glyph, int bitmapLeft) {
	// Example: x 10, pen 640 and kerning -64 give 10 + round(576) = 19, plus bitmap_left.
	return x + roundedPixels(pen + glyph.kerning) + bitmapLeft;
}

// Placing each bitmap's top at y + ascender - bitmap_top makes y the top of the line. A glyph that
// fails ends the pass, and glyphs already drawn stay blended.
bool drawFreeTypeTextPass(Graphics::Surface &layer, FT_Face face, const GlyphLine &glyphs, int x, int y,
                          uint32 color) {
	MaskMetrics metrics;
	if (!getPillowTextMaskMetrics(face, glyphs, 0, FT_LOAD_DEFAULT, metrics))
		return false;
	if (metrics.width == 0 || metrics.height == 0)
		return true;
	const int ascPx = ascenderPixels(face);
	FT_Pos pen = 0;
	for (const PillowGlyphInfo &glyph : glyphs) {
		if (FT::Load_Glyph(face, glyph.glyphIndex, FT_LOAD_RENDER) != 0)
			return false;
		const FT_GlyphSlot slot = face->glyph;
		renderPillowGlyphBitmapToSurface(layer, slot->bitmap, glyphColumn(x, pen, glyph, slot->bitmap_left),
		                                 y + ascPx - slot->bitmap_top, color);
		pen += glyph.advance;
	}
	return true;
}

// The glyphs are loaded as outlines (FT_LOAD_NO_BITMAP) because only outlines can be stroked. The
// stroker radius is outlineWidth in 1/64 pixel units, with round caps and joins.
bool drawOutlinePass(Graphics::Surface &layer, FT_Face face, const GlyphLine &glyphs, int x, int y,
                     uint32 color, int outlineWidth) {
	MaskMetrics metrics;
	if (!getPillowTextMaskMetrics(face, glyphs, outlineWidth, FT_LOAD_NO_BITMAP, metrics))
		return false;
	if (metrics.width == 0 || metrics.height == 0)
		return true;
	FT_Stroker stroker = nullptr;
	if (FT::Stroker_New(face->glyph->library, &stroker) != 0)
		return false;
	FT::Stroker_Set(stroker, (FT_Fixed)std::lround(outlineWidth * 64.0), FT_STROKER_LINECAP_ROUND,
	                FT_STROKER_LINEJOIN_ROUND, 0);
	const int ascPx = ascenderPixels(face);
	bool ok = true;
	FT_Pos pen = 0;
	for (const PillowGlyphInfo &glyph : glyphs) {
		FT_Glyph stroked = nullptr;
		if (FT::Load_Glyph(face, glyph.glyphIndex, FT_LOAD_NO_BITMAP) != 0 ||
		    FT::Get_Glyph(face->glyph, &stroked) != 0) {
			ok = false;
			break;
		}
		// Keeps only the outer border, and each call replaces the glyph in place, so the single
		// Done_Glyph frees whichever form it reached. After a break, the stroker is still released
		// below.
		if (FT::Glyph_StrokeBorder(&stroked, stroker, false, true) != 0 ||
		    FT::Glyph_To_Bitmap(&stroked, FT_RENDER_MODE_NORMAL, nullptr, true) != 0) {
			FT::Done_Glyph(stroked);
			ok = false;
			break;
		}
		const FT_BitmapGlyph bitmapGlyph = (FT_BitmapGlyph)stroked;
		renderPillowGlyphBitmapToSurface(layer, bitmapGlyph->bitmap,
		                                 glyphColumn(x, pen, glyph, bitmapGlyph->left),
		                                 y + ascPx - bitmapGlyph->top, color);
		FT::Done_Glyph(stroked);
		pen += glyph.advance;
	}
	FT::Stroker_Done(stroker);
	return ok;
}

/** Glyph indexes, kerning and advances of `text`; false when a character has no glyph. */
bool layOutLine(FT_Face face, const Common::U32String &text, GlyphLine &glyphs) {
	uint32 previous = 0;
	for (uint32 i = 0; i < text.size(); ++i) {
		const uint32 index = FT::Get_Char_Index(face, (FT_ULong)text[i]);
		if (index == 0)
			return false;
		FT_Pos kerning = 0;
		if (i > 0 && FT_HAS_KERNING(face)) {
			FT_Vector delta;
			if (FT::Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
				kerning = delta.x;
		}
		if (FT::Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
			return false;
		glyphs.push_back({index, (int32)(kerning + face->glyph->advance.x), (int32)kerning});
		previous = index;
	}
	return true;
}

} // namespace

bool HighQualityTextRenderer::loadFontArchiveMember(const Common::String &fontFile, const char *archiveName,
                                                    Common::Array<byte> &out) {
	Common::SeekableReadStream *archiveStream = nullptr;
	// The "extrapath" folder is searched one level deep before the global search path.
	if (ConfMan.hasKey("extrapath")) {
		const Common::FSDirectory extra(ConfMan.getPath("extrapath"), 1);
		archiveStream = extra.createReadStreamForMember(archiveName);
	}
	if (!archiveStream)
		archiveStream = SearchMan.createReadStreamForMember(archiveName);
	if (!archiveStream)
		return false;
	const std::unique_ptr<Common::Archive> archive(Common::makeZipArchive(archiveStream));
	if (!archive)
		return false;
	const std::unique_ptr<Common::SeekableReadStream> member(
	    archive->createReadStreamForMember(Common::Path(fontFile, '\0')));
	if (!member)
		return false;
	const int64 size = member->size();
	// Members that report a negative size or one above the ZIP size limit are refused. An empty
	// member succeeds with `out` empty, which the constructor then rejects.
	if (size < 0 || size > (int64)Common::kMaxZipMemberSize)
		return false;
	out.resize((size_t)size);
	return size == 0 || member->read(out.data(), (uint32)size) == (uint32)size;
}

// Tries "fonts.dat", then "fonts-cjk.dat". Any failure returns early and leaves face null, so
// isValid reports false and drawLine draws nothing.
HighQualityTextRenderer::HighQualityTextRenderer(const Common::String &fontFile) : _font(new FontRecord()) {
	if (!loadFontArchiveMember(fontFile, "fonts.dat", _font->fontData) &&
	    !loadFontArchiveMember(fontFile, "fonts-cjk.dat", _font->fontData))
		return;
	if (_font->fontData.empty() || FT::Init_FreeType(&_font->library) != 0) {
		_font->library = nullptr;
		return;
	}
	if (FT::New_Memory_Face(_font->library, _font->fontData.data(), (FT_Long)_font->fontData.size(), 0,
	                        &_font->face) != 0)
		_font->face = nullptr;
}

// The face is released before the library it was created in.
HighQualityTextRenderer::~HighQualityTextRenderer() {
	if (_font->face)
		FT::Done_Face(_font->face);
	if (_font->library)
		FT::Done_FreeType(_font->library);
	delete _font;
}

bool HighQualityTextRenderer::isValid() const {
	return _font->face != nullptr;
}

// The layer must be 4 bytes per pixel. A nominal size request with zero resolutions takes
// pixelSize as pixels. For example, with yIsBaseline, y 100 and ascender 12, y becomes 88, and
// each bitmap top is 100 - bitmap_top.
bool HighQualityTextRenderer::drawLine(Graphics::Surface &layer, int pixelSize,
                                       const Common::Array<Common::Point> &shadowOffsets,
                                       const Common::U32String &text, int x, int y, uint32 textColor,
                                       uint32 outlineColor, int outlineWidth, bool yIsBaseline) const {
	FT_Face face = _font->face;
	if (!face || layer.format.bytesPerPixel != 4)
		return false;
	FT_Size_RequestRec request;
	request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
	request.width = (FT_Long)pixelSize * 64;
	request.height = (FT_Long)pixelSize * 64;
	request.horiResolution = 0;
	request.vertResolution = 0;
	if (FT::Request_Size(face, &request) != 0)
		return false;

	GlyphLine glyphs;
	if (!layOutLine(face, text, glyphs))
		return false;
	if (yIsBaseline)
		y -= ascenderPixels(face);

	// The passes paint in order, so the text lands over the outline and shadows; `&=` keeps later
	// passes running after a failure.
	bool ok = true;
	for (const Common::Point &offset : shadowOffsets)
		ok &= drawFreeTypeTextPass(layer, face, glyphs, x + offset.x, y + offset.y, outlineColor);
	if (outlineWidth >= 1)
		ok &= drawOutlinePass(layer, face, glyphs, x, y, outlineColor, outlineWidth);
	ok &= drawFreeTypeTextPass(layer, face, glyphs, x, y, textColor);
	return ok;
}

} // namespace Olm
