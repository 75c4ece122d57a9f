#ifndef GRAPHICS_FREETYPE_H
#define GRAPHICS_FREETYPE_H

// Thin wrappers over FreeType for plug-ins that lay out and stroke text
// themselves. Each behaves as the FreeType function of the same name with
// the prefix FT_ (FT_Init_FreeType and so on); any non-zero error is a
// failure. The FreeType types and fields (glyph slot advance and bitmap,
// bitmap_left, bitmap_top, size metrics; 26.6 fixed point) are FreeType's own.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

namespace Graphics {
namespace FreeType {

FT_Error Init_FreeType(FT_Library *alibrary);
FT_Error Done_FreeType(FT_Library library);
/** Face from memory; the bytes must outlive the face. */
FT_Error New_Memory_Face(FT_Library library, const FT_Byte *file_base, FT_Long file_size, FT_Long face_index,
                         FT_Face *aface);
FT_Error Done_Face(FT_Face face);
FT_Error Request_Size(FT_Face face, FT_Size_Request req);
FT_UInt Get_Char_Index(FT_Face face, FT_ULong charcode);
FT_Error Get_Kerning(FT_Face face, FT_UInt left_glyph, FT_UInt right_glyph, FT_UInt kern_mode, FT_Vector *akerning);
FT_Error Load_Glyph(FT_Face face, FT_UInt glyph_index, FT_Int32 load_flags);
FT_Error Get_Glyph(FT_GlyphSlot slot, FT_Glyph *aglyph);
void Glyph_Get_CBox(FT_Glyph glyph, FT_UInt bbox_mode, FT_BBox *acbox);
FT_Error Glyph_StrokeBorder(FT_Glyph *pglyph, FT_Stroker stroker, FT_Bool inside, FT_Bool destroy);
FT_Error Glyph_To_Bitmap(FT_Glyph *the_glyph, FT_Render_Mode render_mode, FT_Vector *origin, FT_Bool destroy);
void Done_Glyph(FT_Glyph glyph);
FT_Error Stroker_New(FT_Library library, FT_Stroker *astroker);
void Stroker_Set(FT_Stroker stroker, FT_Fixed radius, FT_Stroker_LineCap line_cap, FT_Stroker_LineJoin line_join,
                 FT_Fixed miter_limit);
void Stroker_Done(FT_Stroker stroker);

} // namespace FreeType
} // namespace Graphics

#endif
