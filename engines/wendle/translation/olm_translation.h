#ifndef WENDLE_TRANSLATION_OLM_TRANSLATION_H
#define WENDLE_TRANSLATION_OLM_TRANSLATION_H

// Everything the engine object uses of the translation side, and how it is
// wired in. The engine owns one TextTranslationData (textTranslation) and the
// flag textTranslationActive for its whole life, and:
//
//  - at start, after registering "wendle.dat": when "olm_text_language" is
//    not empty, textTranslationActive = loadTranslationPackage(game folder
//    from "path", the value, textTranslation); on false it warns
//    "OLM: Translation package '%s' is unavailable; using original text";
//  - implements TranslatedTextSource (text_lookup.h) and keeps its text
//    lookups as members forwarding to translateTextForDisplay,
//    translateSystemTextForDisplay, formatSystemTextForDisplay and
//    formatSystemClockTextForDisplay;
//  - while textTranslationActive, hands its pictures to the image functions:
//    applyTranslatedTitleMenu (title), applyTranslatedCinemaTitleButton and
//    applyTranslatedCinemaMenu (cinema viewer), applyTranslatedComputerButtons
//    and applyTranslatedComputerCard (computer screens),
//    applyTranslatedStillImage (stills of the Japanese release);
//  - the meta engine's options pane is createTranslationOptionsWidget for
//    targets whose "gameid" is "olm";
//  - the cinema labels ("data/cinema/cinema.yml") are read with
//    TextStringTable.

#include "translation/hq_text_renderer.h"
#include "translation/image_patches.h"
#include "translation/options_widget.h"
#include "translation/rgba_layer.h"
#include "translation/string_table.h"
#include "translation/text_lines.h"
#include "translation/text_lookup.h"
#include "translation/translated_stills.h"
#include "translation/translation_package.h"

#endif
