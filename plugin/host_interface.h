// The entry points the plug-in offers the host, all with C linkage and the host's calling
// convention; the records and callbacks they pass are the host's own (base/host_records.h).
#pragma once

#include <cstdint>

#include "base/host_records.h"

#if defined(_WIN32)
#define PLUGIN_EXPORT extern "C"
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// No C++ exception leaves an entry point, nor may one leave a host callback: the two sides call
// each other through a C interface, and an exception unwinding into the other side's frames
// would crash it. The only exception the plug-in's own code can raise is std::bad_alloc (its
// report, texts and file names are std::string); every entry point whose work can raise it runs
// that work through CatchExceptions (plugin/catch_exceptions.h), which turns it into the entry's
// failure: 0 from IMPORT_ValidFileCheck and EXPORT_WriteToFile, a null record from the two image
// entries, the error text for IMPORT_ImageInformation, and nothing sent or changed by the rest.
// The other entry points only store numbers, call a callback, free memory or work the panel,
// whose own code catches what it can raise. Every entry point is declared noexcept, so that one
// the rule missed ends the process at once instead of unwinding into the host.

// The interface version both sides answer, and the plug-in's own version value.
constexpr int32_t kInterfaceVersion = 0x10000;
constexpr int32_t kPluginVersion = 0x1000000;

PLUGIN_EXPORT void PLUGIN_CALL UNITED_SupportedInformation(int32_t* first,
                                                           int32_t* second) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL UNITED_Verbose(VerboseSink sink) noexcept;

PLUGIN_EXPORT void PLUGIN_CALL IMPORT_InterfaceVersion(int32_t* version) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL IMPORT_SupportedExtensions(ExtensionSink sink) noexcept;
PLUGIN_EXPORT int32_t PLUGIN_CALL IMPORT_ValidFileCheck(const char* fileName) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL IMPORT_ImageInformation(const char* fileName,
                                                       InfoSink sink) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL IMPORT_CreateImage(const char* fileName, HostImage** out) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL IMPORT_CreatePreviewImage(const char* fileName, int32_t boxWidth,
                                                         int32_t boxHeight,
                                                         HostImage** out) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL IMPORT_FreeImage(HostImage* image) noexcept;
// Beyond the host interface, for tools: why a file is refused, as a short English text handed
// to `sink` ("Motorola byte order", "predictor 3"); nothing is sent for a readable file.
PLUGIN_EXPORT void PLUGIN_CALL VARNELTIFF_RefusalReason(const char* fileName,
                                                        InfoSink sink) noexcept;
// Also for tools: for a readable file, a short English note handed to `sink` for each way its
// picture differs on purpose from a general TIFF reader's ("no colour map, so shown in the
// built-in 256 colours, not as grey"); nothing for a refused file or one read as it says.
PLUGIN_EXPORT void PLUGIN_CALL VARNELTIFF_ReadingNotes(const char* fileName,
                                                       InfoSink sink) noexcept;

PLUGIN_EXPORT void PLUGIN_CALL PLUGINCALLBACK(int32_t unused) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL PLUGOUTCALLBACK() noexcept;
PLUGIN_EXPORT void PLUGIN_CALL EXPORT_InterfaceVersion(int32_t* version) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL EXPORT_SupportedExtensions(ExtensionSink sink) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL EXPORT_EnterOption(void* ownerWindow, void* parentWindow,
                                                  int32_t unused) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL EXPORT_LeaveOption(int32_t accept) noexcept;
PLUGIN_EXPORT void PLUGIN_CALL EXPORT_BeforeTransform(int32_t* transformCode,
                                                      int32_t unused) noexcept;
PLUGIN_EXPORT int32_t PLUGIN_CALL EXPORT_WriteToFile(const char* fileName, const HostImage* image,
                                                     ProgressSink progress) noexcept;
