// The conversion setting through the entry points, against the real store (Wine's registry, or
// the settings file natively): each case starts from a clean store and a freshly loaded library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/plugin_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#endif

namespace {

// What Store seeds before the library loads: no value, a number, or text (always the string "2",
// which the cases expect the library to ignore).
enum class Stored { kNothing, kNumber, kText };

#if defined(_WIN32)
// The setting lives under this key in HKEY_CURRENT_USER. ClearStore deletes the tree from its top,
// so each case starts with no key at all.
constexpr const char* kKey = "Software\\KORVANE\\Pexor\\Plugin\\KORVANE\\ROriz";
constexpr bool kHasWindows = true;

void ClearStore() {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\KORVANE");
}

// Writes TransformMethod as a four-byte REG_DWORD for kNumber or as REG_SZ text for kText. A
// failed ASSERT_EQ returns from this void helper before anything is written.
void Store(Stored kind, uint32_t value) {
  if (kind == Stored::kNothing) return;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  if (kind == Stored::kNumber) {
    RegSetValueExA(key, "TransformMethod", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  } else {
    // Two bytes: the digit and its terminating zero.
    RegSetValueExA(key, "TransformMethod", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2);
  }
  RegCloseKey(key);
}

// True only when the value exists with DWORD type. A text value reads as false, so
// EXPECT_TRUE(ReadStored) checks that PLUGOUTCALLBACK wrote a number.
bool ReadStored(uint32_t& value) {
  DWORD type = 0, size = sizeof value;
  return RegGetValueA(HKEY_CURRENT_USER, kKey, "TransformMethod", RRF_RT_ANY, &type, &value,
                      &size) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

// A top-level window of the host for the panel to live in.
struct HostWindow {
  // EXPORT_EnterOption gets this handle as both parent arguments, and the test then finds the
  // panel as its first child.
  HostWindow() {
    window = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                             300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~HostWindow() { DestroyWindow(window); }
  HWND window;
};

// Dispatches every queued message so that a deferred destruction of the panel takes effect.
void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// The low four style bits hold the button type, so only auto radio buttons are collected.
// Returning TRUE keeps enumeration going over every descendant.
BOOL CALLBACK CollectRadioButton(HWND child, LPARAM list) {
  if ((GetWindowLongW(child, GWL_STYLE) & 0xF) == BS_AUTORADIOBUTTON)
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

// The panel's radio buttons in creation order.
std::vector<HWND> RadioButtons(HWND panel) {
  std::vector<HWND> buttons;
  EnumChildWindows(panel, CollectRadioButton, reinterpret_cast<LPARAM>(&buttons));
  return buttons;
}

// Index, in RadioButtons order, of the first checked button, or -1 when none is checked, as the
// minus one cases expect.
int CheckedButton(HWND panel) {
  const std::vector<HWND> buttons = RadioButtons(panel);
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (SendMessageW(buttons[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i);
  }
  return -1;
}
#else
constexpr bool kHasWindows = false;

// The folder is named per process, so runs in separate processes do not share a store.
std::string StoreFolder() {
  return "/tmp/varneltiff-setting-test-" + std::to_string(getpid());
}
std::string StoreFile() {
  return StoreFolder() + "/Software/KORVANE/Pexor/Plugin/KORVANE/ROriz";
}

// The folder is removed, then XDG_CONFIG_HOME is pointed at it before the library loads. The
// library therefore reads and writes the settings file inside this folder.
void ClearStore() {
  std::filesystem::remove_all(StoreFolder());
  setenv("XDG_CONFIG_HOME", StoreFolder().c_str(), 1);
}

void Store(Stored kind, uint32_t value) {
  if (kind == Stored::kNothing) return;
  std::filesystem::create_directories(std::filesystem::path(StoreFile()).parent_path());
  std::ofstream file(StoreFile());
  char line[64];
  if (kind == Stored::kNumber) {
    // Eight hex digits, e.g. 259 is written as dword:00000103.
    std::snprintf(line, sizeof line, "TransformMethod=dword:%08x\n", value);
  } else {
    std::snprintf(line, sizeof line, "TransformMethod=\"2\"\n");
  }
  file << line;
}

bool ReadStored(uint32_t& value) {
  std::ifstream file(StoreFile());
  std::string line;
  // Only the first line counts, and it must start with the prefix. substr(22) skips the prefix's
  // 22 characters, so "dword:00000103" parses as hex to 259.
  if (!std::getline(file, line) || line.rfind("TransformMethod=dword:", 0) != 0) return false;
  value = static_cast<uint32_t>(std::stoul(line.substr(22), nullptr, 16));
  return true;
}
#endif

// Written into code before EXPORT_BeforeTransform, so a case can tell that the call left it unset.
constexpr int kUntouched = 77;

struct SettingCase {
  const char* name;
  Stored stored;
  uint32_t value;
  bool load;               // PLUGINCALLBACK first
  int expectedCode;        // from EXPORT_BeforeTransform; kUntouched when it stores nothing
  int expectedChecked;     // the button checked when the panel opens, -1 for none
  int click;               // the button the user clicks, -1 for none
  int accept;              // the flag given to EXPORT_LeaveOption
  uint32_t expectedSaved;  // what PLUGOUTCALLBACK stores
};

// Read a row across, e.g. 259 is 0x103: its low byte 3 gives code 10 and button 3 checked, and 3
// is saved even though the panel is cancelled, while a stored 4 is saved back as 4 only when
// cancelled.
const SettingCase kCases[] = {
    {"first run", Stored::kNothing, 0, true, 1, 0, -1, 1, 0},
    {"two", Stored::kNumber, 2, true, 9, 2, -1, 1, 2},
    {"only the low byte of 259", Stored::kNumber, 259, true, 10, 3, -1, 0, 3},
    {"four accepted", Stored::kNumber, 4, true, kUntouched, 3, -1, 1, 3},
    {"four cancelled", Stored::kNumber, 4, true, kUntouched, 3, -1, 0, 4},
    {"minus one kept", Stored::kNumber, 0xFFFFFFFF, true, kUntouched, -1, -1, 1, 0xFFFFFFFF},
    {"minus one, user chose", Stored::kNumber, 0xFFFFFFFF, true, kUntouched, -1, 1, 1, 1},
    {"a text value is ignored", Stored::kText, 0, true, 1, 0, -1, 0, 0},
    {"save without load", Stored::kNumber, 2, false, 1, 0, -1, 0, 0},
    {"click, then cancel", Stored::kNumber, 2, true, 9, 2, 0, 0, 2},
    {"click, then accept", Stored::kNumber, 2, true, 9, 2, 0, 1, 0},
};

// Each case clears the store, seeds it and loads a fresh library, so no setting carries over from
// the previous case.
TEST(ExportSetting, StoreTransformCodePanelAndSave) {
  for (const SettingCase& test : kCases) {
    if (test.click >= 0 && !kHasWindows) continue;  // the stand-in panel cannot be clicked
    SCOPED_TRACE(test.name);
    ClearStore();
    Store(test.stored, test.value);
    FreshPlugin plugin = LoadPlugin();
    // Rows with load false skip PLUGINCALLBACK, and the table then expects code 1 and a saved 0.
    if (test.load) plugin->PLUGINCALLBACK(0);
    int32_t code = kUntouched;
    plugin->EXPORT_BeforeTransform(&code, 0);
    EXPECT_EQ(code, test.expectedCode);

#if defined(_WIN32)
    HostWindow host;
    plugin->EXPORT_EnterOption(host.window, host.window, 0);
    // A null panel fails the ASSERT, which ends the whole loop, not just this case.
    HWND panel = GetWindow(host.window, GW_CHILD);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(CheckedButton(panel), test.expectedChecked);
    if (test.click >= 0) {
      // BM_CLICK runs the button's own handling, so the auto radio group unchecks the others. at()
      // throws if the panel has fewer buttons than the index.
      SendMessageW(RadioButtons(panel).at(test.click), BM_CLICK, 0, 0);
      EXPECT_EQ(CheckedButton(panel), test.click);
    }
    plugin->EXPORT_LeaveOption(test.accept);
    EXPECT_TRUE(IsWindow(panel)) << "the panel goes only when the host's loop runs";
    PumpMessages();
    EXPECT_FALSE(IsWindow(panel));
#else
    int parent = 0;
    plugin->EXPORT_EnterOption(&parent, &parent, 0);
    plugin->EXPORT_LeaveOption(test.accept);
#endif
    plugin->PLUGOUTCALLBACK();
    uint32_t saved = 0;
    EXPECT_TRUE(ReadStored(saved));
    EXPECT_EQ(saved, test.expectedSaved);
    // Unloads the library before the next case clears and reseeds the store.
    plugin.reset();
  }
  ClearStore();
}

TEST(ExportSetting, LeavingWithoutALivePanelDoesNothing) {
  ClearStore();
  Store(Stored::kNumber, 1);
  FreshPlugin plugin = LoadPlugin();
  plugin->PLUGINCALLBACK(0);
  // The exported panel pointer stays null until EXPORT_EnterOption runs.
  EXPECT_EQ(*plugin->ExportOptionForm, nullptr);
  plugin->EXPORT_LeaveOption(1);  // never entered

#if defined(_WIN32)
  HostWindow host;
  void* parent = host.window;
  // A value that is not a window handle, so no panel can be made under it. Natively, null plays
  // that part.
  void* notAWindow = reinterpret_cast<void*>(0x1234);
#else
  int parentObject = 0;
  void* parent = &parentObject;
  void* notAWindow = nullptr;
#endif
  plugin->EXPORT_EnterOption(parent, parent, 0);
  void* first = *plugin->ExportOptionForm;
  EXPECT_NE(first, nullptr);
  plugin->EXPORT_EnterOption(parent, parent, 0);  // entered again: the first panel is released
  void* second = *plugin->ExportOptionForm;
  EXPECT_NE(second, nullptr);
  plugin->EXPORT_LeaveOption(1);
  EXPECT_EQ(*plugin->ExportOptionForm, second) << "the pointer names the latest panel";
  plugin->EXPORT_LeaveOption(1);  // already left
  plugin->EXPORT_EnterOption(parent, notAWindow, 0);
  plugin->EXPORT_LeaveOption(1);  // no panel could be made
#if defined(_WIN32)
  PumpMessages();
  EXPECT_EQ(GetWindow(host.window, GW_CHILD), nullptr) << "both panels are gone";
#endif
  int32_t code = 0;
  plugin->EXPORT_BeforeTransform(&code, 0);
  // The stored 1 still yields code 5 after all the enter and leave calls, so none of them changed
  // the loaded setting.
  EXPECT_EQ(code, 5);
  plugin.reset();
  ClearStore();
}

}  // namespace
