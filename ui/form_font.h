#pragma once

// The form's layout was sized for Tahoma. Registers the free Tahoma-metric font that Debian ships with
// Wine (outside fontconfig's folders) so that "Tahoma" resolves to it. Needs a QGuiApplication; call it
// before the form is created. Returns whether a "Tahoma" family is available afterwards.
bool registerFormFont();
