// AES70.js, a public OCP.1 controller, against our device simulator program.
// Usage: node aes70js-peer.js <path to the aes70 package> <ocp1-device-simulator>
'use strict';
const { spawn } = require('child_process');
const AES70 = require(process.argv[2]);

const GAIN_ONO = 30001;
// A nested device: the root holds the gain and block 200, which holds a mute and block 300,
// which holds a second gain.
const TREE = [
  ['Gain', GAIN_ONO, 100],
  ['Block', 200, 100],
  ['Mute', 30002, 200],
  ['Block', 300, 200],
  ['Gain', 30003, 300],
];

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

function flatten(tree, out = []) {
  for (const item of tree) {
    if (Array.isArray(item)) flatten(item, out);
    else out.push(item.ObjectNumber);
  }
  return out;
}

function sorted(numbers) {
  return JSON.stringify(numbers.slice().sort((a, b) => a - b));
}

async function checkTree(device) {
  const all = TREE.map((t) => t[1]);
  const walked = flatten(await withTimeout(device.GetDeviceTree(), 10000, 'device tree walk'));
  expectEqual(walked.length, all.length, 'device tree lists each object once');
  expectEqual(sorted(walked), sorted(all), 'device tree objects');

  const recursive = await device.Root.GetMembersRecursive();
  expectEqual(JSON.stringify(recursive.map((m) => [m.MemberObjectIdentification.ONo, m.ContainerObjectNumber])
    .sort((a, b) => a[0] - b[0])), JSON.stringify(TREE.map((t) => [t[1], t[2]]).sort((a, b) => a[0] - b[0])),
    'recursive members with their blocks');

  const block = new AES70.RemoteControlClasses.OcaBlock(300, device);
  const members = await block.GetMembers();
  expectEqual(JSON.stringify(members.map((m) => m.ONo)), '[30003]', 'a nested block lists only what it holds');
  expectEqual(await block.GetType(), 1, 'type of a static block');
  expectEqual(await block.GetOwner(), 200, 'owner of the nested block');
  expectEqual(await new AES70.RemoteControlClasses.OcaGain(30003, device).GetOwner(), 300, 'owner of the inner gain');
  expectEqual((await new AES70.RemoteControlClasses.OcaGain(GAIN_ONO, device).GetPorts()).length, 0, 'ports');

  const managers = await device.DeviceManager.GetManagers();
  expectEqual(JSON.stringify(managers.map((m) => [m.ObjectNumber, m.Name])),
    JSON.stringify([[1, 'DeviceManager'], [3, 'FirmwareManager'], [4, 'SubscriptionManager']]), 'managers');
}

// A controller that announces a heartbeat of 1 s and then stays silent is dropped by the device.
async function checkSilentControllerIsDropped(port) {
  const connection = await AES70.controller.TCP.connect({ host: '127.0.0.1', port: port });
  const closed = new Promise((resolve) => connection.on('close', resolve));
  connection.set_keepalive_interval(1);
  clearInterval(connection.keepalive_interval); // no more keep-alives, and no time-out of its own
  connection.keepalive_interval = null;
  const start = Date.now();
  await withTimeout(closed, 15000, 'closing of a silent controller');
  const seconds = (Date.now() - start) / 1000;
  if (seconds < 2) fail('the silent controller was dropped after ' + seconds + ' s, before three heartbeats');
  console.log('ok - a silent controller is dropped after ' + seconds.toFixed(1) + ' s');
}

async function main() {
  const objects = TREE.map(([cls, ono, owner]) => cls + ':' + ono + (owner === 100 ? '' : '@' + owner));
  const simulator = spawn(process.argv[3], ['--port', '0', ...objects], { stdio: ['ignore', 'pipe', 'inherit'] });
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

  await checkTree(device);
  device.close();
  await checkSilentControllerIsDropped(port);
  console.log('AES70.js peer: all checks passed');
  process.exit(0);
}

main().catch((e) => fail(e && e.stack ? e.stack : String(e)));
