#pragma once
// The page's side of the web front end (page_library.js). Strings handed
// back are malloc'ed and freed by the caller; a non-null result of the
// storage calls is the reason they failed.
#include <cstdint>
#include <string>

extern "C" {
// out[0]: the value (null when absent), out[1]: its length in bytes.
char* morlo_storage_get(const char* key, uint32_t* out2);
char* morlo_storage_set(const char* key, const char* value);
char* morlo_storage_move(const char* from, const char* to);

char* morlo_page_query();
// Writes the layout viewport's width and height in CSS pixels and the device pixel ratio.
void morlo_page_viewport(double* out3);
void morlo_page_place_canvas(double x, double y, double width, double height, int pixelsWide, int pixelsHigh);
void morlo_page_notice(const char* line);
void morlo_page_ready();

int morlo_audio_open();
void morlo_audio_close();
char* morlo_audio_state();
void morlo_audio_load(const char* name, const uint8_t* bytes, uint32_t length);
void morlo_audio_unload(const char* name);
void morlo_audio_play_music(const char* name, const uint8_t* bytes, uint32_t length, int loop);
void morlo_audio_stop_music();
int morlo_audio_music_playing();
void morlo_audio_music_volume(float volume);
void morlo_audio_effects_volume(float volume);
void morlo_audio_play_effect(int id, const char* name, const uint8_t* bytes, uint32_t length, int loop, float pitch,
                             float pan, float gain);
void morlo_audio_stop_effect(int id);
void morlo_audio_stop_all();
}

namespace web {

// Takes a string the page handed over: its text, and frees it. Null is "".
std::string takeText(char* p);

}  // namespace web
