// ringfall in the browser: sets the game up on the page and returns; the browser's frame loop
// runs it from then on. No command line and no standard streams here (the page has neither).
#include "app/WebRunner.hpp"

#include <cstdlib>

int main() {
    // The packed data files, wherever the build was made.
    setenv("RINGFALL_CONTENT_DIR", app::kWebContentDir, 1);
    return app::RunWeb(app::Options{});
}
