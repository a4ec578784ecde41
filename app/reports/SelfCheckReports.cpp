/*
 * Builds each self-check report as a JSON object that starts from one shared header, adds its own
 * facts and ends with a pass verdict computed from them. Keys come out in the order they are set,
 * so a line moved or inserted here changes the layout of the written report.
 */
#include "app/reports/SelfCheckReports.h"

namespace vortisane
{
namespace
{
// Each call makes a new object, so a caller can append its own keys without touching another
// report.
juce::DynamicObject::Ptr makeReportHeader()
{
    juce::DynamicObject::Ptr report (new juce::DynamicObject());
    report->setProperty ("schemaVersion", 1);
    report->setProperty ("product", "Vortisane");
    report->setProperty ("version", "2.13.3");
    return report;
}
} // namespace

juce::DynamicObject::Ptr makeSmokeReport (const SelfCheckFacts& facts, int topLevelWindowCount)
{
    auto report = makeReportHeader();
    report->setProperty ("windowVisible", facts.windowVisible);
    report->setProperty ("processorReady", facts.processorReady);
    report->setProperty ("topLevelWindowCount", topLevelWindowCount);
    report->setProperty ("normalQuitRequested", true);
    // The window count is only recorded: with both facts true, a count of 0 still passes.
    report->setProperty ("pass", facts.windowVisible && facts.processorReady);
    return report;
}

juce::DynamicObject::Ptr makeInstanceOwnerReport (const SelfCheckFacts& facts, bool anotherInstanceObserved, bool final)
{
    const bool ownerReady = facts.windowVisible && facts.processorReady;

    auto report = makeReportHeader();
    report->setProperty ("policy", "single-instance-focus-existing");
    report->setProperty ("ownerReady", ownerReady);
    report->setProperty ("anotherInstanceObserved", anotherInstanceObserved);
    report->setProperty ("existingWindowFocused", facts.windowVisible && anotherInstanceObserved);
    report->setProperty ("final", final);
    // An interim report never passes: with the owner ready and another instance seen, ownerReady
    // is true but pass stays false until final is set.
    report->setProperty ("pass", final && anotherInstanceObserved && ownerReady);
    return report;
}
} // namespace vortisane
