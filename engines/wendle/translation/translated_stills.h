#ifndef WENDLE_TRANSLATION_TRANSLATED_STILLS_H
#define WENDLE_TRANSLATION_TRANSLATED_STILLS_H

#include "common/str.h"
#include "graphics/surface.h"

namespace Olm {

class TextTranslationData;

/**
 * Translated stills, endings and computer cards. The engine calls:
 *   applyTranslatedStillImage    from the still screen, for the Japanese
 *                                release while a package is active, with the
 *                                still's index (0-4 story stills with
 *                                headings, 5 good ending, 6 bad ending, 7
 *                                staff, never translated);
 *   applyTranslatedComputerCard  from the computer screens with the card
 *                                picture's file name.
 * Both leave the picture as the game has it when anything is missing.
 */
void applyTranslatedStillImage(Graphics::Surface &still, int index, const TextTranslationData &data);
void applyTranslatedComputerCard(Graphics::Surface &card, const char *fileName, const TextTranslationData &data);

/** The key part of a card's file name: its last "/" component in lower case, without its extension. */
Common::String computerCardName(const char *fileName);

/** Rounds to the nearest integer, halves to the even neighbour. */
int roundHalfToEven(double value);

} // namespace Olm

#endif
