/*
 * Offers the form just the simulator's pseudo-terminal as a port.
 */
#include "demo_unit.h"

#include <stdexcept>

#include "unit_simulator.h"

std::shared_ptr<void> startDemoUnit(FormOptions& form) {
    auto unit = std::make_shared<zorvik::sim::UnitSimulator>();
    if (!unit->start()) {
        throw std::runtime_error("cannot start the simulated unit: " + unit->errorString().toStdString());
    }
    // The lambda keeps a raw pointer: the returned object must outlive it.
    form.ports = [unit = unit.get()] { return QStringList{unit->portName()}; };
    return unit;
}
