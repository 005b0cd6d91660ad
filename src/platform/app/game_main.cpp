/*
 * Runs the process from its entry point to its last step. WinMain turns a second copy away and
 * splits the command line; GameMain brings the subsystems up, runs the front end, calls runMatch
 * when the front end asks for a match, and ends with shutDown. The stages are announced through
 * step, so the log and the recorder show one common order. That order carries dependencies: the
 * settings are loaded before the folders and the disk check read them, and queued database events
 * are delivered before the database manager goes.
 */
#include "platform/app/game_main.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "anim/parts/anim_part_list.h"
#include "anim/pose/pose_math.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/savegame.h"
#include "cmn/db_/db_manager.h"
#include "cmn/feng_support/pads.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_run_setting.h"
#include "cmn/render_qxgl/render_tune.h"
#include "host/system/system.h"
#include "lib/cmn/feng/fengine.h"
#include "lib/cmn/render_qxgl/render.h"
#include "net/nil/handshake.h"
#include "net/nil/nil.h"
#include "net/play/local_setup.h"
#include "platform/files/asyncload.h"
#include "platform/runtime/cpu.h"
#include "platform/window/display.h"
#include "platform/events/event_manager.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/image/font.h"
#include "platform/app/frontend.h"
#include "platform/app/game.h"
#include "platform/runtime/game_timer.h"
#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/window/screen_format.h"
#include "platform/math/rand.h"
#include "platform/settings/settings.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/timer.h"
#include "replay/replay_manager.h"
#include "sound/core/sound.h"

// Both lists start zeroed, so selection reads 0 until a scan of that list sets it to -1.
SavedGameList<SAVEGAME_GAME_ENTRIES> g_SavedGames;
SavedGameList<SAVEGAME_HLIT_ENTRIES> g_Highlights;

namespace {

constexpr int kTickRate = 120;
// 100 MB, in the KB that APP_freedisk returns.
constexpr uint32_t kMinimumFreeKB = 102400;
// Divided by 1024 this gives 2097151 KB, the largest value APP_freedisk can report.
constexpr uint32_t kFreeDiskCapBytes = 0x7FFFFFFF;
constexpr int kPlatformNT = 4;
// The shift binds before the or: 5 * 65536 + 1 = 327681.
constexpr int kReportedWindowsVersion = 5 << 16 | 1;
constexpr int kErrorReportBytes = 256;

const int kResolutions[RESOLUTION_COUNT][2] = {
    {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};

// Filled by GameMain while its first render device exists; until then every mode counts as
// unavailable.
bool resolutionAvailable[RESOLUTION_COUNT];
// Stays 0 until GameMain sets it, which has to happen before APP_startplatform hands it to
// TIMER_init.
int platformTickRate;
AppStepRecorder stepRecorder = nullptr;

// Called before the work it names, so when the program stops early the last name printed is the
// stage it was in.
void step(const char* name) {
  PRINT_print(PRINT_GENERAL, "GameMain - %s\n", name);
  if (stepRecorder) stepRecorder(name);
}

// The fatal boxes' texts by language code: 0 English (and any unknown code),
// 1 Swedish, 2 German, 3 Finnish, 4 French.
const char* const kNoAudioText[] = {
    "Gelvaro could not initialize a\n required audio device",
    "Gelvaro kunde inte hitta ljudkortet\n",
    "Gelvaro konnte ein benötigtes\n Audiogerät nicht initialisieren",
    "Gelvaro ei löytänyt äänikorttia\n",
    "Gelvaro ne peut pas initialiser un\n péréphérique de son",
};

// Neighbouring literals join into one string, so only the comma after each language separates the
// entries. A lost comma would merge two languages and leave the table one entry short for
// localised.
const char* const kNoGraphicsText[] = {
    "Your 3D accelerator card and/or your video card could not be initialized properly.  Please "
    "update the drivers for your 3D and/or video card.  Contact your manufacturer to obtain the "
    "latest drivers.\n",
    "Din 3D accelerator och/eller grafikkort kunde inte initieras korrekt. Var god uppdatera "
    "drivrutinerna för dessa enheter. Kontakta tillverkarna av enheterna för att få tag i de "
    "senaste drivrutinerna.\n",
    "Ihre 3D-Beschleuniger-Karte und/oder Ihre Grafikkarte konnten nicht korrekt initialisiert "
    "werden. Bitte installieren Sie die neuesten Treiber - kontaktieren Sie Ihren Händler, um die "
    "neuesten Treiber zu bekommen.\n",
    "3D-korttisi ja/tai näytönohjaimesi alustus ei onnistunut. Päivitä 3D-kortin ja/tai "
    "näytönohjaimen ajurit. Ota yhteyttä valmistajaan saadaksesi uusimmat ajurit.\n",
    "Votre carte accélératrice 3D et/ou votre carte vidéo ne peut être initialisée correctement. "
    "Veuillez mettre à jour les drivers de votre carte accélératrice et/ou votre carte vidéo. "
    "Contactez votre distributeur afin d'obtenir les derniers drivers\n",
};

const char* const kNoDiskText[] = {
    "There is not enough space on your hard drive to run\nthe game.  Please free some space and "
    "try again.\n\n",
    "Det finns inte tillräckligt med plats på din hårddisk\nför att kunna köra spelet. Frigör "
    "plats och försök igen.\n\n",
    "Sie haben nicht genug freien Speicher auf Ihrer Festplatte um das Spiel\nzu spielen. Bitte "
    "verschaffen Sie sich mehr Platz, und versuchen Sie es erneut.\n\n",
    "Kovalevyasemallasi ei ole tarpeeksi tilaa voidaksesi\npelata peliä. Vapauta vähän tilaa ja "
    "yritä uudelleen.\n\n",
    "Il n'y a pas assez d'espace disponible sur le disque\ndur pour lancer le jeu. Veuillez "
    "libérer de l'espace et réessayer.\n\n",
};

// An unknown code falls back to entry 0, so a bad language value in the settings cannot index past
// a table. Each table passed in must hold five texts in the same language order.
const char* localised(const char* const* texts, int language) {
  return texts[(language >= 0 && language <= 4) ? language : 0];
}

// Platform errors: formatted and shown on the alert channel, which no device
// shows unless PRINT_DEVICE switches one on.
void reportPlatformError(const char* format, ...) {
  // Longer messages are cut to 255 characters and the closing zero.
  char text[kErrorReportBytes];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  // The finished text goes through "%s" so that percent signs in it are not read as a format a
  // second time.
  PRINT_alert("%s", text);
}

// "ZYVSG1??.GAM" or "ZYVSG???.HLT", letters compared without case.
bool matchesSavePattern(const std::string& name, const char* pattern) {
  // Equal lengths let the loop index the pattern with the name's positions, and let scanInto read
  // name[6] and name[7], since both patterns are 12 characters long.
  if (name.size() != std::strlen(pattern)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (pattern[i] == '?') continue;
    // Only the name is raised to capitals, so a pattern has to be written in capitals. The cast
    // matters because toupper is undefined for negative character values.
    if (std::toupper(static_cast<unsigned char>(name[i])) != pattern[i]) return false;
  }
  return true;
}

// Rebuilds a list from the user folder. A file has to pass the name pattern, the digit test, the
// range test and the tag in its header. Entries are placed by their number and not packed, so
// unused numbers stay zeroed and count is no upper limit for the indices in use.
template <int Entries>
void scanInto(SavedGameList<Entries>& list, uint32_t kind, const char* pattern) {
  std::memset(&list, 0, sizeof(list));
  list.selection = -1;
  std::string folder = FILELOC_makepath(FILELOC_USER, false);
  std::error_code error;
  // With the error code a folder that cannot be opened leaves an empty list instead of throwing.
  std::filesystem::directory_iterator files(folder, error);
  if (error) return;
  uint8_t header[SAVEGAME_HEADER];
  for (const auto& file : files) {
    std::string name = file.path().filename().string();
    if (!matchesSavePattern(name, pattern)) continue;
    // The pattern's question marks take any character; this test keeps the subtraction below
    // within 0 to 99.
    if (!std::isdigit(static_cast<unsigned char>(name[6])) ||
        !std::isdigit(static_cast<unsigned char>(name[7])))
      continue;
    // ZYVSG142.GAM gives 4 * 10 + 2 = 42. The digits can reach 99, one past the last of the 99
    // match entries.
    int index = (name[6] - '0') * 10 + (name[7] - '0');
    // A number past the end of the list has no entry to go to.
    if (index >= Entries) continue;
    // The tag read from the file decides, so a file with a fitting name but other contents is
    // passed over.
    if (SAVEGAME_read(file.path().c_str(), header) != kind) continue;
    // Takes the 12 bytes that follow the header's first 12. The zero after them ends the text even
    // when all 12 are used.
    std::memcpy(list.entries[index].data, header + 12, sizeof(list.entries[index].data));
    list.entries[index].terminator = 0;
    ++list.count;
  }
}

// Gives up the front end's resources for the match and takes them back afterwards: Get(1) answers
// Release(1), APP_restoredisplay answers APP_setdisplaymode, and the open event answers the pack
// and close. GameMain must already hold CNSMem 1 on entry.
void runMatch() {
  int width;
  int height;
  step("ResolutionSize");
  ResolutionSize(g_Settings.gfxMode, &width, &height);
  step("APP_setdisplaymode");
  APP_setdisplaymode(width, height);
  step("EVMGR_post(5)");
  EVMGR_post(DB_EVENT_PACK_AND_CLOSE, false);
  step("CNSMem::Release(1)");
  CNSMem::Release(1);
  // The headless start plays the set-up a run setting names, or the default
  // exhibition, set up through a local set-up session.
  NETSETUP_SetUpHeadlessMatch(&g_GameSetup);
  PRINT_print(PRINT_GENERAL, "GameMain - starting %.28s against %.28s\n", g_GameSetup.data.teams[0].fullName,
              g_GameSetup.data.teams[1].fullName);
  step("GAME_start");
  GAME_start();
  step("main loop");
  // At least one frame runs, even if g_MatchOver is already set here.
  bool running = true;
  while (running) {
    // Tested before the frame: one more frame runs after the word is set.
    if (g_MatchOver != 0) running = false;
    GAME_frame();
    EVMGR_processall();
  }
  step("GAME_end");
  GAME_end();
  PRINT_print(PRINT_GENERAL, "GameMain - played %.28s against %.28s\n", g_GameSetup.data.teams[0].fullName,
              g_GameSetup.data.teams[1].fullName);
  step("CNSMem::Get(1)");
  CNSMem::Get(1);
  step("APP_restoredisplay");
  APP_restoredisplay();
  step("EVMGR_post(4)");
  EVMGR_post(DB_EVENT_OPEN, false);
}

// Runs once at the end of GameMain, with or without a match. Users go before what they use: events
// are delivered before the database manager is destroyed, and the event manager outlives the
// database.
void shutDown() {
  step("NILShutDown");
  NILShutDown();
  step("RENDERTUNE_destroy");
  TUNER_DestroyRegistry();
  step("EVMGR_post(5)");
  EVMGR_post(DB_EVENT_PACK_AND_CLOSE, false);
  // Delivered here, while the database manager exists: after a match the
  // queue holds its reopening (event 4) and then this pack and close.
  EVMGR_processall();
  step("FILE_shutdown");
  FILE_shutdown();
  step("SETTINGS_save");
  SETTINGS_save(&g_Settings);
  step("ASYNCLOAD_shutdown");
  ASYNCLOAD_shutdown(&g_AsyncLoader);
  step("FEHOST_destroy");
  FEHOST_destroy();
  step("CGameExecutorManager::DestroyInstance");
  // The executor is destroyed through its manager, so this has to come before DestroyInstance.
  if (CGameExecutorManager* manager = CGameExecutorManager::Get()) {
    if (manager->GetExecutor()) manager->DestroyExecutor();
  }
  CGameExecutorManager::DestroyInstance();
  step("League_DestroyHolder");
  League_DestroyHolder();
  step("dbManager_Destroy");
  dbManager_Destroy();
  dbManager_DestroyGlobals();
  step("EVMGR_destroy");
  EVMGR_destroy();
  // APP_exithandler makes the same two shut-down calls and stays registered, so both have to bear
  // being called again.
  step("ReplayManager::Shutdown");
  ReplayManager::Shutdown();
  FEngine::Get().Shutdown();
  step("CNSMem::Release");
  // Both are held here on every path: GameMain took 0 and 1, and runMatch takes 1 again after
  // releasing it.
  CNSMem::Release(1);
  CNSMem::Release(0);
  step("ASYNCLOAD_destroy");
  ASYNCLOAD_destroy(&g_AsyncLoader);
  step("CNSMem::Destroy");
  CNSMem::Destroy();
  step("runexithandlers");
  runexithandlers();
}

}  // namespace

// Null switches the reporting off. To receive the first step, set the recorder before GameMain
// starts.
void APP_setsteprecorder(AppStepRecorder recorder) { stepRecorder = recorder; }

// The arguments point into commandLine, which must be writable and outlive argv. Only blanks
// separate words; quotes have no meaning. " -a  b" gives argv[1] "-a", argv[2] "b" and a count of
// 3.
int APP_splitcommandline(char* commandLine, char** argv) {
  // Static because argv[0] still points to it after the return.
  static char programName[] = "hockey";
  int count = 0;
  argv[count++] = programName;
  char* cursor = commandLine;
  // count includes the program name, so the loop stops after 29 words and ignores the rest.
  while (count < APP_MAX_ARGUMENTS) {
    while (*cursor == ' ') ++cursor;
    // Trailing blanks end here without producing an empty argument.
    if (*cursor == 0) break;
    argv[count++] = cursor;
    while (*cursor && *cursor != ' ') ++cursor;
    // The last word already ends at the string's own zero; stepping past it would read beyond the
    // buffer.
    if (*cursor == 0) break;
    *cursor++ = 0;
  }
  return count;
}

int WinMain(void*, void*, char* commandLine, int) {
  if (singleinstance("Gelvaro", false)) return 0;
  // The extra slot keeps a null after the last argument even when all 30 are used.
  char* argv[APP_MAX_ARGUMENTS + 1] = {};
  int argc = APP_splitcommandline(commandLine, argv);
  return GameMain(argc, argv);
}

// An index out of range gives 640 by 480, whereas ResolutionAvailable answers false for it.
void ResolutionSize(int n, int* width, int* height) {
  if (n < 0 || n >= RESOLUTION_COUNT) n = 0;
  *width = kResolutions[n][0];
  *height = kResolutions[n][1];
}

bool ResolutionAvailable(int n) { return n >= 0 && n < RESOLUTION_COUNT && resolutionAvailable[n]; }

bool APP_osversion(int* platform, int* version) {
  *platform = kPlatformNT;
  *version = kReportedWindowsVersion;
  return true;
}

// The drive letter is ignored. The folder comes from g_Settings, or is the current one when that
// is empty, so the settings must be loaded first.
uint32_t APP_freedisk(char) {
  int platform;
  int version;
  if (!APP_osversion(&platform, &version) || (platform != 3 && platform != 4)) return 0;
  uint64_t bytes = 0;
  const char* folder = g_Settings.gameFolder[0] ? g_Settings.gameFolder : ".";
  if (!host::system().freeDiskBytes(folder, &bytes)) return 0;
  // Capped before the division: 10 GB reports 2097151 KB, while 50 MB stays below the cap and
  // reports 51200.
  if (bytes > kFreeDiskCapBytes) bytes = kFreeDiskCapBytes;
  return static_cast<uint32_t>(bytes / 1024);
}

void NoAudioDeviceBox() {
  // Only the language of before the settings are read can apply: English.
  host::system().messageBox("Gelvaro", localised(kNoAudioText, 0));
  host::exitProcess(1);
}

// GameMain can call this before any exit handler is registered, so the process ends directly.
void NoDiskSpaceBox() {
  host::system().messageBox("Gelvaro", localised(kNoDiskText, g_Settings.language));
  host::exitProcess(1);
}

// Leaves through exitprogram, unlike the other two boxes, because GameMain has registered
// APP_exithandler by this point.
void NoGraphicsBox() {
  host::system().messageBox("Gelvaro", localised(kNoGraphicsText, g_Settings.language));
  exitprogram(1);
}

void APP_exithandler() {
  ReplayManager::Shutdown();
  FEngine::Get().Shutdown();
}

void APP_startplatform() {
  step("PRINT_init");
  PRINT_init();
  PRINT_seterroroutput(reportPlatformError);
  step("PRINT_setdevice");
  PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
  step("THREAD_setmain");
  THREAD_setmain();
  step("TIMER_init");
  TIMER_init(platformTickRate);
  step("MATH_start");
  CPU_detect();
  MATH_start();
  // Set once MATH_start has run; a pose multiplied earlier would go through whatever the pointer
  // held before.
  QXGLAnim::MatrixMultiply = MATH_matrixproducthook();
  step("FPU_setprecision");
  FPU_setprecision();
  step("APP_osversion");
  int platform;
  int version;
  APP_osversion(&platform, &version);
  step("APP_startdisplay");
  APP_startdisplay();
  step("GMInitPads");
  GMInitPads();
  step("FONT_start");
  FONT_start();
  step("INPUT_start");
  INPUT_start();
  step("FILELOC_start");
  FILELOC_start();
}

// Any other kind clears and refills g_Highlights, but files must still carry exactly that kind as
// their tag.
void SAVEGAME_scan(uint32_t kind) {
  if (kind == SAVEGAME_TAG_GAME)
    scanInto(g_SavedGames, kind, "ZYVSG1??.GAM");
  else
    scanInto(g_Highlights, kind, "ZYVSG???.HLT");
}

int FloatToInt(float x) {
  // Truncation toward zero. Subtracting 0.499999 in single precision lands
  // whole numbers from 33 up on n - 0.5, which then round to even; values
  // outside the integer range saturate, not a NaN, which gives 0.
  if (std::isnan(x)) return 0;
  // The range is tested first because converting an outside value to int is undefined. The limit
  // is 2 to the 31st, since a float cannot hold INT_MAX exactly; -2147483648 itself passes and
  // converts exactly.
  if (x >= 2147483648.0f) return INT_MAX;
  if (x < -2147483648.0f) return INT_MIN;
  return static_cast<int>(std::trunc(x));
}

int ReturnZero() { return 0; }

void DoNothing() {}

CAnimPart* APP_getanimpart(int index) { return CAnimPartList::GetPart(g_AnimPartList, index); }

int GameMain(int, char**) {
  step("time");
  std::time_t now = std::time(nullptr);
  step("CPU_detect");
  CPU_detect();
  step("SND_drivercheck");
  // Starts at 0, so a check that reports nothing counts as no audio device.
  int audioAvailable = 0;
  SND_drivercheck(1, &audioAvailable);
  if (!audioAvailable) NoAudioDeviceBox();
  step("SETTINGS_load");
  g_DisplayInAWindow = 0;
  SETTINGS_load(&g_Settings);
  // Set after the load, so these values replace whatever was loaded for the two words.
  g_Settings.startWords[0] = 1;
  g_Settings.startWords[1] = 0;
  step("ASYNCLOAD_setfolders");
  ASYNCLOAD_setfolders(&g_AsyncLoader, g_Settings.gameFolder, g_Settings.installFolder);
  step("APP_freedisk");
  uint32_t freeKB = APP_freedisk('C');
  step("RAND_seed");
  // With 2097151 KB free at minute 30 the seed is 2097251 * 30 = 62917530. Even minute 59 stays
  // within 32 bits. Without a local time the minute is left out.
  uint32_t seed = freeKB + 100;
  if (const std::tm* local = std::localtime(&now)) seed *= static_cast<uint32_t>(local->tm_min);
  RAND_seed(seed);
  // 0 means the space could not be measured and lets the game go on; 102399 stops it, 102400 is
  // enough.
  if (freeKB > 0 && freeKB < kMinimumFreeKB) NoDiskSpaceBox();
  step("CNSMem::Init");
  CNSMem::Init();
  CNSMem::Get(0);
  step("addexithandler(APP_exithandler)");
  addexithandler(APP_exithandler);
  step("ASYNCLOAD_init");
  ASYNCLOAD_init(&g_AsyncLoader);
  step("screen format");
  platformTickRate = kTickRate;
  APP_screenformat() = {640, 480, 16};
  step("CRender::CreateDevice");
  // This device serves only to test the display modes: the loop needs it alive, and it is shut
  // down straight afterwards. NoGraphicsBox does not return, so the loop never runs without a
  // device.
  if (!CRender::CreateDevice(!g_DisplayInAWindow)) NoGraphicsBox();
  for (int n = 0; n < RESOLUTION_COUNT; ++n) {
    int width;
    int height;
    ResolutionSize(n, &width, &height);
    resolutionAvailable[n] = CRender::FindDisplayMode(width, height);
  }
  CRender::Shutdown();
  step("APP_startplatform");
  APP_startplatform();
  step("faces folder");
  // No separator is put in, so the user path has to end in one. FILELOC_start has already run in
  // APP_startplatform.
  std::snprintf(g_Settings.facesFolder, sizeof(g_Settings.facesFolder), "%sfaces",
                FILELOC_makepath(FILELOC_USER, false).c_str());
  step("APP_setwindowhandlers");
  APP_setwindowhandlers();
  step("EVMGR_create");
  EVMGR_create();
  step("RENDERTUNE_create");
  TUNER_CreateRegistry();
  step("dbManager_Create");
  // Globals come before the manager here; shutDown removes them in the opposite order.
  dbManager_CreateGlobals();
  dbManager_Create();
  step("League_CreateHolder");
  League_CreateHolder();
  step("CGameExecutorManager::CreateInstance");
  CGameExecutorManager::CreateInstance();
  step("FEHOST_create");
  FEHOST_create();
  step("CPU_detect");
  // The two earlier calls in the start-up drop the result; this one keeps it.
  g_CpuClock = CPU_detect();
  step("CGameTimer::Init");
  g_ZYVTimer.Init();
  step("NILStartUp");
  NILStartUp();
  NILInstallHandshakeCheck();
  step("CNSMem::Get(1)");
  CNSMem::Get(1);
  step("EVMGR_post(4)");
  EVMGR_post(DB_EVENT_OPEN, false);
  step("APP_runfrontend");
  // A false result skips the match, but the league's run setting and the shut-down follow either
  // way.
  if (APP_runfrontend(true)) runMatch();
  League_PlayRunSetting();
  shutDown();
  step("exit");
  return 0;
}
