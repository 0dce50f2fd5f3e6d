#pragma once

// The real window, offscreen, for the window benchmarks: a 6000 x 4000
// picture of noise opened in it and seen through a 1920 x 1080 view, and
// mouse events sent to its controls as the window system sends them.
#include "bench/NoisePicture.h"
#include "mainwindow/Unit1.h"

#include "graphics/PictureSaving.h"
#include "widgets/TApplication.h"

#include <benchmark/benchmark.h>

#include <QMouseEvent>
#include <QScrollBar>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

// What the benchmarks reach inside the window.
struct TForm1Probe {
    static void LoadPicture(TForm1& F, const std::string& Name) { F.LoadPicture(Name); }
    static void ShowCells(TForm1& F, bool On) { F.ShowCells(On); }
    static void Zoom(TForm1& F, int Step) { F.Zoom(Step); }
    static Document& Doc(TForm1& F) { return F.Doc; }
    static bool WorkLeft(TForm1& F) { return F.WorkLeft(); }
};

namespace bench {

constexpr int PictureWidth = 6000;
constexpr int PictureHeight = 4000;
constexpr int ViewWidth = 1920;
constexpr int ViewHeight = 1080;

inline TApplication* application = nullptr;
inline std::filesystem::path folder;

// The picture of noise, written once as a BMP for the window to open.
inline const std::string& Photo() {
    static const std::string name = [] {
        std::string path = (folder / "photo.bmp").string();
        SavePictureFile(NoisePicture(PictureWidth, PictureHeight), path, SaveType::Bmp, 80);
        return path;
    }();
    return name;
}

// The window with the picture open, its scroll box showing a view of
// exactly ViewWidth x ViewHeight from the picture's top left corner; the
// benchmark is marked failed when the view cannot have that size.
inline std::unique_ptr<TForm1> OpenWindow(benchmark::State& State) {
    application->SetArguments({application->ExeName(), Photo()});
    auto form = std::make_unique<TForm1>(*application);
    form->show();
    // The scroll bars come and go with the size: adjust until the view fits.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QSize view = form->ScrollBox1->viewport()->size();
        form->resize(form->width() + ViewWidth - view.width(), form->height() + ViewHeight - view.height());
        QCoreApplication::processEvents();
    }
    form->ScrollBox1->horizontalScrollBar()->setValue(0);
    form->ScrollBox1->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    if (form->ScrollBox1->viewport()->size() != QSize(ViewWidth, ViewHeight))
        State.SkipWithError(("the view is " + std::to_string(form->ScrollBox1->viewport()->width()) + " x " +
                             std::to_string(form->ScrollBox1->viewport()->height()))
                                .c_str());
    return form;
}

inline void Send(QWidget* Target, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
    QMouseEvent event(Type, QPointF(At), Target->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &event);
}

// Runs the benchmarks with a scratch folder for the picture and the
// window's settings file.
inline int Main(int Argc, char** Argv) {
    benchmark::Initialize(&Argc, Argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    folder = std::filesystem::temp_directory_path() / ("quilto-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TApplication app(Argc, Argv);
    app.Title = "Quilto v2.0";
    app.SetExeName((folder / "quilto").string());
    application = &app;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    application = nullptr;
    std::filesystem::remove_all(folder);
    return 0;
}

} // namespace bench
