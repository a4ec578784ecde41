#pragma once

#include "creator/projects/CreatorProject.h"
#include "processor/source/LoadedSample.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

class SourceLoadJob;

// A prepared project on its way from its job to the message thread. Moved, never copied.
struct ProjectPublication
{
    CreatorProject project;
    juce::File projectFile; // the file it was read from
    juce::File sourceFile;  // empty for a project without a source
    std::shared_ptr<LoadedSample> sample;
    int64_t generation = 0;
    SourceLoadJob* job = nullptr; // finished when applied or dropped; not owned

    ProjectPublication() = default;
    ProjectPublication (ProjectPublication&&) = default;
    ProjectPublication& operator= (ProjectPublication&&) = default;
    ProjectPublication (const ProjectPublication&) = delete;
    ProjectPublication& operator= (const ProjectPublication&) = delete;
};

// Delivers a queued project publication as a message of its own on the message thread.
class ProjectPublicationUpdater : public juce::AsyncUpdater
{
public:
    explicit ProjectPublicationUpdater (std::function<void()> deliver) : delivery (std::move (deliver)) {}
    ~ProjectPublicationUpdater() override { cancelPendingUpdate(); }

    void handleAsyncUpdate() override { delivery(); }

private:
    std::function<void()> delivery;
};
