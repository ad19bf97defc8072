// AES70.js, a public OCP.1 controller, against our device simulator program.
// Usage: node aes70js-peer.js <path to the aes70 package> <ocp1-device-simulator>
'use strict';
const { spawn } = require('child_process');
const AES70 = require(process.argv[2]);

const GAIN_ONO = 30001;

function fail(message) {
  console.error('FAILED: ' + message);
  process.exit(1);
}

function expectEqual(actual, expected, what) {
  if (actual !== expected) fail(what + ': expected ' + JSON.stringify(expected) + ', got ' + JSON.stringify(actual));
  console.log('ok - ' + what);
}

function withTimeout(promise, ms, what) {
  return Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(what + ' timed out')), ms))]);
}

async function main() {
  const simulator = spawn(process.argv[3], ['--port', '0', 'Gain:' + GAIN_ONO], { stdio: ['ignore', 'pipe', 'inherit'] });
  process.on('exit', () => simulator.kill('SIGTERM'));
  const port = await withTimeout(new Promise((resolve, reject) => {
    let text = '';
    simulator.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(text);
      if (m) resolve(Number(m[1]));
    });
    simulator.on('exit', (code) => reject(new Error('simulator exited with ' + code)));
  }), 5000, 'simulator start');

  const connection = await AES70.controller.TCP.connect({ host: '127.0.0.1', port: port });
  const device = new AES70.RemoteDevice(connection);
  device.set_keepalive_interval(1);

  expectEqual(await device.DeviceManager.GetDeviceName(), 'OCP.1 simulator', 'device name');
  expectEqual(await device.DeviceManager.GetSerialNumber(), 'SIM-0001', 'serial number');
  const description = await device.DeviceManager.GetModelDescription();
  expectEqual(description.Manufacturer, 'Helvanor', 'model description manufacturer');
  expectEqual(await device.DeviceManager.GetOcaVersion(), 3, 'OCA version');

  const gain = new AES70.RemoteControlClasses.OcaGain(GAIN_ONO, device);
  const identification = await gain.GetClassIdentification();
  expectEqual(identification.ClassID, '\u0001\u0001\u0001\u0005', 'class id of the gain');
  let reading = await gain.GetGain();
  expectEqual(reading.item(0), 0, 'initial gain');
  expectEqual(reading.item(1), -144, 'gain minimum');
  expectEqual(reading.item(2), 20, 'gain maximum');

  const changed = new Promise((resolve) => gain.OnGainChanged.subscribe((value) => resolve(value)));
  await withTimeout(gain.OnGainChanged.subscribe(() => {}), 5000, 'subscription');
  await gain.SetGain(-7.5);
  reading = await gain.GetGain();
  expectEqual(reading.item(0), -7.5, 'gain after set');
  expectEqual(await withTimeout(changed, 5000, 'property-changed notification'), -7.5, 'notified gain');

  let refused = null;
  try {
    await gain.SetGain(50);
  } catch (e) {
    refused = e;
  }
  if (!refused) fail('a gain above the maximum was accepted');
  console.log('ok - gain above the maximum is refused');

  device.close();
  console.log('AES70.js peer: all checks passed');
  process.exit(0);
}

main().catch((e) => fail(e && e.stack ? e.stack : String(e)));
