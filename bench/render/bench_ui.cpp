// UI layout and batch building: a screen of 200 elements (panels, filled images, labels).
#include "platform/core/Core.hpp"
#include "platform/render/UiBatch.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiModule.hpp"

#include <benchmark/benchmark.h>

namespace {

// Lays out a grid of 10 columns by 20 rows under one canvas, runs a single engine frame, then
// times only BuildUi for a 1080 by 1920 screen. One batch serves every pass, and the module is
// removed while the engine still exists.
void BM_UiLayoutAndBatch200Elements(benchmark::State& state) {
    rf::UiModule ui;
    rf::ManualClock clock;
    rf::Engine engine(&clock);
    engine.AddModule(&ui);
    rf::Scene& scene = engine.scenes().ActiveScene();
    rf::GameObject& root = scene.CreateObject("Canvas");
    root.AddComponent<rf::RectTransform>();
    root.AddComponent<rf::Canvas>();
    for (int i = 0; i < 200; ++i) {
        rf::GameObject& element = scene.CreateObject("element", &root.transform());
        auto& rect = element.AddComponent<rf::RectTransform>();
        // Element 37 falls in column 7, row 3, so both anchors are (0.7, 0.15); with equal
        // anchors, sizeDelta is the element's whole size.
        rect.anchorMin = rect.anchorMax = {float(i % 10) / 10.0f, float(i / 10) / 20.0f};
        rect.sizeDelta = {90, 80};
        // Of every four elements one is a label, one a filled image and two are plain images: 50,
        // 50 and 100 in all.
        if (i % 4 == 3) {
            auto& text = element.AddComponent<rf::Text>();
            text.text = "<color=#FFCC00>" + std::to_string(i) + "</color> pts";
            text.fontSize = 36;
        } else {
            auto& image = element.AddComponent<rf::Image>();
            if (i % 4 == 1) {
                image.type = rf::Image::Type::Filled;
                image.SetFillAmount(0.6f);
            }
        }
    }
    clock.Advance(1.0 / 60.0);
    engine.Frame();
    rf::UiBatch batch;
    for (auto _ : state) {
        // Emptied on each pass so that the counters below describe one screen, not a running
        // total.
        batch.Clear();
        ui.BuildUi(batch, {1080, 1920});
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    state.counters["vertices"] = double(batch.vertices.size());
    state.counters["draw_commands"] = double(batch.commands.size());
    engine.RemoveModule(&ui);
}
BENCHMARK(BM_UiLayoutAndBatch200Elements)->Unit(benchmark::kMicrosecond);

} // namespace
