// velmora-gallery: opens the program's window, draws every built-in picture, the widget skin at
// 1:1 with all its pieces, panels and bars in the interface palette, and the font in its three
// alignments with wrapping, then writes the frame as a PNG to the first path given. With a second
// path it also runs one real frame of the frame loop that draws every widget in its states (push
// buttons normal and lit, check boxes and radio buttons on and off, sliders, pop-up lists closed
// and open, the tooltip) with the alert dialog at its origin, and writes that as a second PNG; a
// third path gets the folder chooser beside two text fields. It is the quick way to look at the
// artwork, the drawing layer and the widgets after changing any.
//
// With --screens DIR it writes the installer's screens instead, one PNG per state, into DIR
// (installer_screens.h): the start-up progress screens, the main screen from the search for
// servers to the end of a run, the scan's panel, the terms window, the modified-file question,
// both kinds of alert and the chooser.
//
// [SECTION] artwork page
// [SECTION] widget page
// [SECTION] fields page
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/alert.h"
#include "app/clock.h"
#include "app/x11/window.h"
#include "gallery_capture.h"
#include "gui/alert_dialog.h"
#include "gui/chooser.h"
#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/edit_engine.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/text.h"
#include "gui/text_field.h"
#include "gui/widgets.h"
#include "gui/window_startup.h"
#include "installer_screens.h"
#include "tex/builtin_images.h"
#include "tex/texture_manager.h"

namespace {

// [SECTION] artwork page
const char* sample_text =
    "Velmora keeps your installation up to date: it fetches the release list, signs every "
    "file and downloads only what changed. Long words like well-known/ready stay whole.";

void draw_pictures() {
  // The widget skin at 1:1 in the top left: every skin piece, the legend and the font.
  draw_tex_rect(t_gui_skin, 0, 1.0f, 0, 256, 512, 512, 0, 0, 1, 1, blend_alpha);
  // The installer skin and the background, scaled into the right half.
  draw_tex_rect(t_installer_skin, 0, 1.0f, 512, 384, 512, 384, 0, 0, 1010.0f / 1024, 764.0f / 1024,
                blend_alpha);
  draw_tex_rect(t_installer_back, 0, 1.0f, 512, 0, 512, 384, 0, 0, 1, 0.75f, blend_none);
}

void draw_panels_and_bars() {
  // One bar per palette colour, outlined in the pen colour, with its number.
  for (int i = 0; i < 14; ++i) {
    const float x = 8 + i * 36.0f;
    fill_rect(col_background + i, 1.0f, x, 200, 32, 44);
    frame_rect(col_pen_line, 1.0f, x, 200, 32, 44);
    // Light numbers: the window behind them is the dark background colour.
    draw_string(col_subtitle_bar_text, x + 16, 186, std::to_string(col_background + i), wrap_none,
                charset_proportional, align_centre);
  }
  // A panel with a translucent inset and a progress-style bar.
  fill_rect(col_menu_rect, 1.0f, 8, 8, 496, 168);
  fill_rect(col_menu_hilite, 0.5f, 12, 150, 488, 22);
  frame_rect(col_pen_line, 1.0f, 8, 8, 496, 168);
  draw_line(col_pen_line, 1.0f, 8, 146, 504, 146);
  fill_rect(col_tab_back, 1.0f, 12, 12, 488, 10);
  fill_rect(col_tab_front, 1.0f, 12, 12, 300, 10);
}

void draw_text_samples() {
  draw_string(col_subtitle_bar_text, 256, 157, "Fonts and text: left, centred, right", wrap_none,
              charset_proportional, align_centre);
  draw_string(col_list_text, 14, 134, sample_text, 150, charset_proportional, align_left);
  draw_string(col_list_text, 256, 134, sample_text, 150, charset_proportional, align_centre);
  draw_string(col_list_text, 498, 134, sample_text, 150, charset_proportional, align_right);
  draw_label(60, 34, 2, "Choose Destination Folder", false);
  draw_label(256, 34, 1, "Install", false);
  draw_label(498, 34, 0, "Quit the installer", true);
}

// [SECTION] widget page
// Where the mouse rests on the widget page: over the closed pop-up list, whose help text the
// tooltip shows.
constexpr float hover_x = 420, hover_y = 203;

struct WidgetPageValues {
  int check_off = 0, check_on = 1, radio = 2, slider_mid = 40, slider_top = 0, slider_flat = 0;
  int list_closed = 1, list_open = 1;
} values;

void draw_alert_at_its_origin() {
  // Drawn in the same frame as the page so both can be seen at once: the dialog's layout and
  // origin for its drawing only, the main screen's again afterwards.
  FrameState& f = frame_state();
  const FrameState saved = f;
  f.top_window = alert_top_window;
  f.layout_width = 420;
  f.layout_height = 250;
  f.title.clear();
  set_layout_origin(420, 250);
  AlertRequest request;
  request.line1 = "Could not write the file Resources/default data/earth_nav.dat";
  request.line2 = "The disk may be full or the folder may be read-only.";
  request.line3 = "Free some space or choose another folder, then try again.";
  request.line4 = "";
  request.severity = t_exit;
  draw_alert_dialog(request, alert_location("gallery", 42));
  f.top_window = saved.top_window;
  f.layout_width = saved.layout_width;
  f.layout_height = saved.layout_height;
  f.title = saved.title;
  set_layout_origin(f.layout_width, f.layout_height);
}

void draw_widget_page() {
  draw_tex_rect(t_installer_back, 0, 1.0f, 0, 0, 1024, 768, 0, 0, 1, 0.75f, blend_none);

  BTN_panel(0, panel_alert, 20, 560, 480, 170, "Push buttons");
  BTN_push_button(80, 690, 90, false, 1, "Install", "-");
  BTN_push_button(190, 690, 90, true, 1, "Install", "-");
  BTN_push_button(300, 690, 90, true, 2, "Quit", "-");
  BTN_push_button(410, 690, 0, false, 1, "Cancel", "-");
  BTN_push_button(80, 640, 90, false, 1, "Download", "Fetches what changed");
  draw_string(col_metal_text, 260, 590, "normal, lit, lit and pulsing, automatic width", wrap_none,
              charset_proportional, align_centre);

  BTN_panel(0, panel_list, 530, 560, 470, 170, "Check boxes and radio buttons");
  BTN_check_box(640, 665, &values.check_off, "Log actions{hWrites every file operation to the log.",
                false);
  BTN_check_box(640, 635, &values.check_on, "Always ask|for a folder", false);
  BTN_radio(860, 665, &values.radio, 1, "Two streams");
  BTN_radio(860, 635, &values.radio, 2, "Four streams");

  BTN_panel(0, panel_untitled, 20, 30, 230, 180, "");
  BTN_slider(0, 60, 60, 200, 0, 100, &values.slider_mid);
  BTN_slider(1, 120, 60, 200, 0, 100, &values.slider_top);
  BTN_slider(2, 180, 60, 200, 5, 5, &values.slider_flat);

  const std::string servers = "North mirror-East mirror-South mirror-West mirror";
  BTN_text_list(420, 200, &values.list_closed, servers, "Server{hThe mirror to download from.");
  BTN_text_list(420, 110, &values.list_open, servers, "Mirror|   open");

  BTN_frame1(bar_progress_trough, 500, 40, 400, 0);
  BTN_frame1(bar_progress_fill, 390, 40, 180, 0);

  BTN_panel(0, panel_installer, 780, 300, 220, 60, "Installer panel");
  // The tooltip's box with text in the help colour, as the frame loop draws it.
  BTN_panel(0, panel_tooltip, 780, 420, 220, 60, "");
  draw_string(col_glass_help_text, 783, 470, "The tooltip's box: the help text of the widget under the mouse.",
              214, charset_proportional, align_left);

  draw_alert_at_its_origin();
}

// Two frames of the real loop on the main screen: the page with the second pop-up list open and
// the mouse resting over the first for more than a second, so that the tooltip shows.
void draw_widget_frames() {
  set_top_window(0);
  set_frame_routine(draw_widget_page);
  // The second list opens its menu as it would after a click on its box.
  input().popup.open_identity = 420 + 1024 * 110;
  clock_set_override(true, 1000000);
  input().mouse_x = hover_x;
  input().mouse_y = hover_y;
  run_frame();
  clock_set_override(true, 3000000);
  run_frame();
  clock_set_override(false);
}

// [SECTION] fields page
// A folder tree of our own for the chooser, made under `root`: a path deeper than the staircase
// shows, and in it folders with hyphens, capitals and small letters, a UTF-8 name and more than
// the list shows. Returns the folder to browse.
std::string make_chooser_tree(const std::string& root) {
  std::string folder = root + "Flight Plans";
  for (const char* step : {"north-east", "Coastal", "day-trips", "harbours", "islands", "west",
                           "summer-2026", "Routes", "long-haul"})
    folder += std::string("/") + step;
  folder += "/";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  for (const char* name : {"Aircraft", "airports-eu", "Custom Scenery", "caf\xC3\xA9 pilots",
                           "Documentation", "Output", "Resources", "plugins", "Screenshots",
                           "weather-cache", "Zeppelins"})
    mkdir((folder + name).c_str(), 0755);
  for (int i = 1; i <= 14; ++i) mkdir((folder + "Livery " + std::to_string(i)).c_str(), 0755);
  return folder;
}

// The chooser browsing the tree, and beside it two text fields: one focused with part of its
// text selected, one not focused.
void draw_fields_page(const std::string& folder) {
  static std::string focused_text = "Velmora 9 Beta", plain_text = "/Velmora 9/";
  const float field_x = 70, focused_y = 110, plain_y = 85, field_width = 130;

  set_top_window(top_window_chooser);
  ChooserState chooser = open_chooser_state(folder);
  chooser.name = "New plans";
  chooser.selection = 3;
  begin_focus_frame();
  chooser_pass(chooser);

  // The fields on the main screen's layout, left of the chooser.
  frame_state().top_window = top_window_main;
  set_layout_origin(1024, 768);
  BTN_panel(0, panel_alert, 20, 70, 200, 80, "Text fields");
  focus_state().focused = text_field_identity(field_x, focused_y);
  for (int pass = 0; pass < 2; ++pass) {
    begin_focus_frame();
    if (pass == 1) field_engine().set_selection(8, 14);
    BTN_text_field(field_x, focused_y, &focused_text, 40, "Name:", field_width, false);
    BTN_text_field(field_x, plain_y, &plain_text, 40, "Path:", field_width, false);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool screens = argc >= 2 && std::strcmp(argv[1], "--screens") == 0;
  if (screens ? argc != 3 : (argc < 2 || argc > 4)) {
    std::fprintf(stderr,
                 "usage: velmora-gallery <output.png> [<widgets.png> [<fields.png>]]\n"
                 "       velmora-gallery --screens <folder>\n");
    return 2;
  }
  if (!open_drawing_window()) {
    std::fprintf(stderr, "velmora-gallery: could not open the window (is DISPLAY set?)\n");
    return 1;
  }
  set_layout_origin(1024, 768);

  if (screens) {
    std::error_code ignored;  // a folder that cannot be made shows as the first file not written
    std::filesystem::create_directories(argv[2], ignored);
    const std::string failure = write_installer_screens(argv[2]);
    destroy_window();
    if (failure.empty()) return 0;
    std::fprintf(stderr, "velmora-gallery: %s\n", failure.c_str());
    return 1;
  }

  clear_screen();
  draw_pictures();
  draw_panels_and_bars();
  draw_text_samples();

  const WindowState& w = window_state();
  const std::vector<std::uint8_t> pictures = read_back_buffer();
  end_frame();
  const char* failed =
      write_png(argv[1], w.window_width, w.window_height, pictures) ? nullptr : argv[1];
  if (argc >= 3) {
    const SwappedFrames frames;
    draw_widget_frames();
    if (!write_png(argv[2], w.window_width, w.window_height, frames.last())) failed = argv[2];
  }
  if (argc == 4) {
    const ScratchFolder scratch;
    clear_screen();
    if (scratch.ok()) draw_fields_page(make_chooser_tree(scratch.path()));
    const std::vector<std::uint8_t> fields = read_back_buffer();
    end_frame();
    if (!scratch.ok() || !write_png(argv[3], w.window_width, w.window_height, fields))
      failed = argv[3];
  }
  destroy_window();
  if (failed) {
    std::fprintf(stderr, "velmora-gallery: could not write %s\n", failed);
    return 1;
  }
  return 0;
}
