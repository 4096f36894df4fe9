/* A small libgps program, as map and logging programs use the library:
 * opens HOST PORT, watches JSON (and DEVICE when given, as WATCH_DEVICE
 * does), and prints one line for what each read brought, for SECONDS:
 *   TPV mode=3 status=2 lat=53.550340 lon=9.993630 alt=41.0 altMSL=41.0
 *   WATCH device=/dev/ttyUSB0
 *   ERROR No such device as /dev/ttyUSB7
 * Exit 0 when the time is up, 1 when a call failed: a reply libgps could
 * not read, or the connection closed.
 *   libgps_client HOST PORT SECONDS [DEVICE]
 */
#include <errno.h>
#include <gps.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: libgps_client HOST PORT SECONDS [DEVICE]\n");
    return 2;
  }
  const double end = Now() + atof(argv[3]);
  const char* device = argc > 4 ? argv[4] : NULL;
  struct gps_data_t data;
  if (gps_open(argv[1], argv[2], &data) != 0) {
    fprintf(stderr, "gps_open: %s\n", gps_errstr(errno));
    return 1;
  }
  unsigned int flags = WATCH_ENABLE | WATCH_JSON;
  if (device != NULL) flags |= WATCH_DEVICE;
  if (gps_stream(&data, flags, (void*)device) != 0) {
    fprintf(stderr, "gps_stream failed\n");
    return 1;
  }
  int status = 0;
  while (Now() < end) {
    if (!gps_waiting(&data, 100000)) continue;
    if (gps_read(&data, NULL, 0) == -1) {
      printf("read failed\n");
      status = 1;
      break;
    }
    if (data.set & ERROR_SET) printf("ERROR %s\n", data.error);
    if ((data.set & POLICY_SET) && data.policy.devpath[0] != '\0') {
      printf("WATCH device=%s\n", data.policy.devpath);
    }
    if ((data.set & MODE_SET) && data.fix.mode >= MODE_2D) {
      printf("TPV mode=%d status=%d lat=%.6f lon=%.6f alt=%.1f altMSL=%.1f\n", data.fix.mode,
             data.fix.status, data.fix.latitude, data.fix.longitude, data.fix.altitude,
             data.fix.altMSL);
    }
    fflush(stdout);
  }
  gps_stream(&data, WATCH_DISABLE, NULL);
  gps_close(&data);
  return status;
}
