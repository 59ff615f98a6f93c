/*
 * Hands the form the in-process unit's transports together with its single port name.
 */
#include "demo_unit.h"

#include "in_process_unit.h"

std::shared_ptr<void> startDemoUnit(FormOptions& form) {
    auto unit = std::make_shared<zorvik::sim::InProcessUnit>(QStringLiteral("DEMO"));
    form.transports = unit->transports();
    form.ports = [port = unit->portName()] { return QStringList{port}; };
    return unit;
}
