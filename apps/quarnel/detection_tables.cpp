#include "detection_tables.h"

// Games are told apart by the names of the files they open at start-up; no
// checksums are kept. The detector takes the first entry whose key files all
// exist, so within a game the entry that asks for more files comes first, and
// a name that two releases share is paired with a file only one of them has.
//
// extension[] holds the plug-in's own description fields in declaration order:
//   glimmark  refusal flag, music-device flags, language, platform, data version, fan-translation language
//   tumbry    engine version
//   wendle    0 (the only value the plug-in accepts)
//   tovik     edition, game flags (bit 1 AdLib music, bit 2 speech); extensionText: main data file, sound file
// The other plug-ins read no fields beyond the common ones.

namespace Launcher {

namespace {

const uint32 kFlagDemo = 0x40000000;
// Dashwick's bit 0 picks the museum demo; it wins over the demo bit.
const uint32 kFlagDashwickMuseumDemo = 0x00000001;

// The console renderer and sound chips come as one device; see the host's MIDI device flags.
const int32 kGlimmarkMusicDevices = 0x200;

} // namespace

// The tumbry games keep one folder per language under their main data folder
// and choose among the ones they find themselves, so any recognised language
// folder holding the scene files is enough to name the game.
#define TUMBRY_ENTRY(gameId, title, mainDir, langDir, lang, engineVersion, guio) \
	{"tumbry", gameId, "", title, lang, Common::kPlatformDOS, 0, guio, \
	 {mainDir "/" langDir "/TUMBRY.OBJ", mainDir "/" langDir "/PICFILE.DAT", nullptr, nullptr, nullptr, nullptr}, \
	 {engineVersion, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}}

#define TUMBRY_GAME(gameId, title, mainDir, engineVersion, guio) \
	TUMBRY_ENTRY(gameId, title, mainDir, "ENGLISH", Common::EN_ANY, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "ENGUK", Common::EN_GRB, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "HEBREW", Common::HE_ISR, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "GERMAN", Common::DE_DEU, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "FRENCH", Common::FR_FRA, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "SPANISH", Common::ES_ESP, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "DUTCH", Common::NL_NLD, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "PORTUGES", Common::PT_PRT, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "ITALIAN", Common::IT_ITA, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "DANISH", Common::DA_DNK, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "NORWEGIA", Common::NB_NOR, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "SWEDISH", Common::SV_SWE, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "FINISH", Common::FI_FIN, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "FINNISH", Common::FI_FIN, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "JAPANESE", Common::JA_JPN, engineVersion, guio), \
	TUMBRY_ENTRY(gameId, title, mainDir, "TURKISH", Common::TR_TUR, engineVersion, guio)

const GameDetectionEntry kDetectionTable[] = {
	// ---- velmora: the Grumlets game -------------------------------------------------

	// Spanish demo: the demo-only sound bank, and the speech archive only this demo carries
	{"velmora", "grumlets", "Demo", "Velmora Grumlets", Common::ES_ESP, Common::kPlatformWindows, kFlagDemo,
	 GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2,
	 {"RESOURCE.000", "RESOURCE.003", "RESOURCE.S0D", "RESOURCE.004", nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
	// Italian demo: the demo sound bank without any speech archive
	{"velmora", "grumlets", "Demo", "Velmora Grumlets", Common::IT_ITA, Common::kPlatformUnknown, kFlagDemo,
	 GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2,
	 {"RESOURCE.000", "RESOURCE.003", "RESOURCE.S0D", nullptr, nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
	// Full game: the Windows executable beside the speech archive and the intro music
	{"velmora", "grumlets", "", "Velmora Grumlets", Common::ES_ESP, Common::kPlatformWindows, 0,
	 GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2,
	 {"GRUMLETS.EXE", "RESOURCE.000", "RESOURCE.003", "RESOURCE.004", "RESOURCE.M09", nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},

	// ---- velmora: the Dashwick game -------------------------------------------------

	// Museum demo: interface pictures and the font come as loose files, not from RESOURCE.000
	{"velmora", "dashwick", "Museum demo", "Dashwick: Pellandor", Common::UNK_LANG, Common::kPlatformWindows,
	 kFlagDemo | kFlagDashwickMuseumDemo, GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2,
	 {"raton10.spf", "RESOURCE.OBD", "TEMP_LET.VAL", "RESOURCE.003", nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
	// Shack demo: the story card archive that only this demo ships, beside the shack's room archive
	{"velmora", "dashwick", "Demo", "Dashwick: Pellandor", Common::UNK_LANG, Common::kPlatformWindows, kFlagDemo,
	 GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2,
	 {"RESOURCE.X01", "RESOURCE.E03", "RESOURCE.000", "RESOURCE.003", nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
	// Installed full game with its data in a Resource folder; the intro and menu music tells it from the first game
	{"velmora", "dashwick", "", "Dashwick: Pellandor", Common::UNK_LANG, Common::kPlatformWindows, 0,
	 GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2,
	 {"Resource/RESOURCE.000", "Resource/RESOURCE.002", "Resource/RESOURCE.003", nullptr, nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
	// Full game with its data files straight in the folder
	{"velmora", "dashwick", "", "Dashwick: Pellandor", Common::UNK_LANG, Common::kPlatformWindows, 0,
	 GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2,
	 {"RESOURCE.000", "RESOURCE.002", "RESOURCE.003", nullptr, nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
	// Full game run from its installation disc: the cabinet and the loose text archive stand in for the data folder
	{"velmora", "dashwick", "", "Dashwick: Pellandor", Common::UNK_LANG, Common::kPlatformWindows, 0,
	 GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2,
	 {"data1.cab", "data2.ps", nullptr, nullptr, nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},

	// ---- tovik ----------------------------------------------------------------------

	// Floppy edition: CMF songs on the AdLib, no speech, its own data files beside the table file
	{"tovik", "tovik", "Floppy", "Tovik", Common::ES_ESP, Common::kPlatformDOS, 0, GUIO_GAMEOPTIONS1,
	 {"TOVIK.TBL", "TOVIKF.DAT", "TOVIKF.SND", nullptr, nullptr, nullptr},
	 {3, 2, 0, 0, 0, 0, 0, 0}, {"TOVIKF.DAT", "TOVIKF.SND", nullptr, nullptr}},
	// CD edition: audio-CD music and recorded speech
	{"tovik", "tovik", "CD", "Tovik", Common::ES_ESP, Common::kPlatformDOS, 0, GUIO_GAMEOPTIONS1,
	 {"TOVIK.TBL", "TOVIK.DAT", "TOVIK.SND", nullptr, nullptr, nullptr},
	 {0, 4, 0, 0, 0, 0, 0, 0}, {"TOVIK.DAT", "TOVIK.SND", nullptr, nullptr}},

	// ---- qorv2 ----------------------------------------------------------------------

	// Amiga release: a directory file over packed data volumes instead of a resource file
	{"qorv2", "qorv2", "", "Qorv2", Common::DE_DEU, Common::kPlatformAmiga, 0, GUIO_NONE,
	 {"Mdir", "DataA", nullptr, nullptr, nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
	// DOS releases: one resource file; the engine reads the data generation from its magic
	{"qorv2", "qorv2", "", "Qorv2", Common::DE_DEU, Common::kPlatformDOS, 0, GUIO_GAMEOPTIONS4,
	 {"RESOURCE.QRV", nullptr, nullptr, nullptr, nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},

	// ---- brimlock -------------------------------------------------------------------

	// French release: the language archive's letter comes first so the engine can read it off the name
	{"brimlock", "brimlock", "", "Brimlock", Common::FR_FRA, Common::kPlatformUnknown, 0,
	 GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2,
	 {"F_KLANG.KRO", "F_KLANG.BIN", "KSVGA.KRO", "KSOUND.KRO", nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
	// English release: same archives, language archive lettered E
	{"brimlock", "brimlock", "", "Brimlock", Common::EN_ANY, Common::kPlatformUnknown, 0,
	 GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2,
	 {"E_KLANG.KRO", "E_KLANG.BIN", "KSVGA.KRO", "KSOUND.KRO", nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},

	// ---- glimmark -------------------------------------------------------------------

	// Mega-CD disc: the subcode image, the FM driver, the drum samples, the opening script and the title module
	{"glimmark", "glimmark", "", "Glimmark", Common::EN_ANY, Common::kPlatformSegaCD, 0, GUIO_NONE,
	 {"SUBCODE.BIN", "FMWR_1.BIN", "PCMDRMDT.BIN", "SP06.BIN", "DATA_D2.BIN", nullptr},
	 {0, kGlimmarkMusicDevices, Common::EN_ANY, Common::kPlatformSegaCD, 0, -1, 0, 0},
	 {nullptr, nullptr, nullptr, nullptr}},

	// ---- tumbry ---------------------------------------------------------------------

	// Tumbryland: scene files under TUMBRY1, one folder per language
	TUMBRY_GAME("tumbryland", "Tumbryland", "TUMBRY1", 1, GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2),
	// Dravel: scene files under DRAVEL; it has no intro, so only the language-setup option applies
	TUMBRY_GAME("dravel", "Dravel", "DRAVEL", 2, GUIO_GAMEOPTIONS1),

	// ---- wendle ---------------------------------------------------------------------

	// Installed: the script files in the program folder
	{"wendle", "olm", "", "Olm", Common::JA_JPN, Common::kPlatformWindows, 0, GUIO_NONE,
	 {"program/check.bin", "program/l_tbl.bin", "program/l_tim.bin", "program/all.bin", nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
	// Disc copied whole: the program folder one level further down
	{"wendle", "olm", "", "Olm", Common::JA_JPN, Common::kPlatformWindows, 0, GUIO_NONE,
	 {"olm/program/check.bin", "olm/program/l_tbl.bin", "olm/program/l_tim.bin", "olm/program/all.bin", nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
	// The script files straight in the folder
	{"wendle", "olm", "", "Olm", Common::JA_JPN, Common::kPlatformWindows, 0, GUIO_NONE,
	 {"check.bin", "l_tbl.bin", "l_tim.bin", "all.bin", nullptr, nullptr},
	 {0, 0, 0, 0, 0, 0, 0, 0}, {nullptr, nullptr, nullptr, nullptr}},
};

#undef TUMBRY_GAME
#undef TUMBRY_ENTRY

const size_t kDetectionTableSize = ARRAYSIZE(kDetectionTable);

} // namespace Launcher
