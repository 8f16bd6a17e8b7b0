// Placeholder module body until the runtime lands.
#define Py_LIMITED_API 0x03080000
#include <Python.h>

static PyModuleDef_Slot quorvelan_slots[] = {{0, nullptr}};
static PyModuleDef quorvelan_module = {PyModuleDef_HEAD_INIT, "_quorvelan", nullptr, 0, nullptr,
                                       quorvelan_slots, nullptr, nullptr, nullptr};
PyMODINIT_FUNC PyInit__quorvelan(void) { return PyModuleDef_Init(&quorvelan_module); }
