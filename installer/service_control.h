// Stops and starts the product's Windows services.
#ifndef INSTALLER_SERVICE_CONTROL_H
#define INSTALLER_SERVICE_CONTROL_H

// Each asks the Service Control Manager for the change and polls the service while it is pending,
// logging every step. Returns 0 when the operation ran to its end (whatever state the service
// reached), -1 when the manager could not be opened, a status query failed before polling or the
// request was refused, -2 when the service could not be opened or the manager's handle not closed.
int StopNamedService(const char* serviceName);
int StartNamedService(const char* serviceName);

#endif
